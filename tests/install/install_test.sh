#!/usr/bin/env bash
# The installed package on its own: installed into a temporary prefix and moved elsewhere (as an
# unpacked package would be), the program runs and tours from another working directory without
# KELVARON_ASSETS, reading the installed assets; the exported CMake targets name their
# dependencies, not paths; and a C11 program compiles and links the C library through
# pkg-config alone and runs a simulated session of its own, getting frames and depth. Nothing is
# built here: it installs what the build made.
# The public headers are there and the backends' are not, a downstream CMake project builds and
# runs a session through the package, and the Python module imports from the prefix.
#   install_test.sh BUILD_DIR C_COMPILER [EXTRA_C_FLAGS] [PYTHON]
set -euo pipefail
build=$1
cc=$2
extra=${3:-}
python=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/first" > "$work/install.log"
mv "$work/first" "$work/moved"
prefix="$work/moved"
assets="$prefix/share/kelvaron/assets"
[ -d "$assets/worlds" ] || { echo "no installed assets in $assets"; exit 1; }
# A world only the installed copy has: finding it shows the assets come from there.
cp "$assets/worlds/room.json" "$assets/worlds/installed-copy.json"

cd "$work"
unset KELVARON_ASSETS KELVARON_FONT
"$prefix/bin/kelvaron" worlds > worlds.txt
grep -qx installed-copy worlds.txt || { echo "the installed assets were not used:"; cat worlds.txt; exit 1; }
if ! "$prefix/bin/kelvaron" run --frames 3 --headless --screen 270x585 --camera 160x120 \
    --fixed-dt 0.1 --world installed-copy > run.txt 2>&1; then
  echo "the installed program did not run:"; cat run.txt; exit 1
fi

# A short tour of two demos (the intro uses most of the effects' assets) on the installed assets.
if ! "$prefix/bin/kelvaron" tour --demos occlusion,intro --quick --out tour --headless \
    --screen 270x585 --camera 160x120 --frames-per-demo 3 --fixed-dt 0.25 > tour.txt 2>&1; then
  echo "the installed program's tour failed:"; cat tour.txt; exit 1
fi
grep -q "Tour passed" tour.txt || { echo "the tour did not pass:"; cat tour.txt; exit 1; }

targets=$(find "$prefix" -name 'KelvaronTargets*.cmake')
if grep -n "libBullet\|/usr/include/bullet" $targets; then
  echo "the exported targets name Bullet by path"; exit 1
fi

pc=$(find "$prefix" -name vimbra_sdk_c.pc)
cat > app.c <<'C'
#include <stdio.h>
#include <string.h>
#include <platform/vimbra_sdk_c.h>

/* Counts the pixels with depth in a DEPTH16 image. */
static int DepthPixels(const ArSession* session, const ArImage* image, int* width, int* height) {
  const uint8_t* data = NULL;
  int32_t length = 0, stride = 0, w = 0, h = 0;
  ArImage_getWidth(session, image, &w);
  ArImage_getHeight(session, image, &h);
  ArImage_getPlaneData(session, image, 0, &data, &length);
  ArImage_getPlanePixelStride(session, image, 0, &stride);
  *width = w;
  *height = h;
  if (data == NULL || stride != 2 || length != 2 * w * h) return -1;
  int with_depth = 0;
  for (int32_t i = 0; i < w * h; ++i) with_depth += (data[2 * i] | data[2 * i + 1]) != 0;
  return with_depth;
}

int main(void) {
  ArImage* image = NULL;
  /* Before any session is bound the call is refused, not a crash. */
  if (ArFrame_acquireDepthImage(NULL, NULL, &image) != AR_ERROR_INVALID_ARGUMENT || image) return 1;

  ArSession* session = NULL;
  ArSimulationConfig* config = NULL;
  if (ArSession_createSimulated(&session) != AR_SUCCESS) return 2;
  if (ArSimulationConfig_create(&config) != AR_SUCCESS) return 2;
  /* A world that does not exist is refused with the loader's message. */
  ArSimulationConfig_setWorld(config, "no-such-world");
  if (ArSession_configureSimulation(session, config) != AR_ERROR_INVALID_ARGUMENT) return 3;
  if (strstr(ArSession_getErrorMessage(session), "no-such-world") == NULL) return 3;
  printf("refused: %s\n", ArSession_getErrorMessage(session));

  ArSimulationConfig_setWorld(config, "room");
  ArSimulationConfig_setSensorProfile(config, "phone");
  ArSimulationConfig_setSeed(config, 7);
  ArSimulationConfig_setCameraSize(config, 160, 120);
  if (ArSession_configureSimulation(session, config) != AR_SUCCESS) {
    fprintf(stderr, "%s\n", ArSession_getErrorMessage(session));
    return 4;
  }
  ArSimulationConfig_destroy(config);
  const ArFrame* frame = NULL;
  if (ArSession_update(session, &frame) != AR_ERROR_SESSION_PAUSED) return 5;
  if (ArSession_resume(session) != AR_SUCCESS) return 5;

  int64_t previous = 0;
  for (int i = 0; i < 5; ++i) {
    if (ArSession_update(session, &frame) != AR_SUCCESS || frame == NULL) return 6;
    int64_t timestamp = 0;
    ArFrame_getTimestamp(session, frame, &timestamp);
    if (timestamp <= previous) return 7;
    previous = timestamp;
    const ArStatus status = ArFrame_acquireDepthImage(session, frame, &image);
    if (status != AR_SUCCESS) {
      fprintf(stderr, "no depth: %s\n", ArStatus_getName(status));
      return 8;
    }
    int w = 0, h = 0;
    const int with_depth = DepthPixels(session, image, &w, &h);
    ArImage_release(image);
    /* The room fills the view: nearly every pixel has depth. */
    if (with_depth < w * h / 2) return 9;
    printf("frame %d at %lld ns: %dx%d depth, %d pixels with depth\n", i, (long long)timestamp, w,
           h, with_depth);
  }
  if (ArFrame_acquireCameraImage(session, frame, &image) != AR_SUCCESS) return 10;
  int32_t planes = 0;
  ArImage_getNumberOfPlanes(session, image, &planes);
  ArImage_release(image);
  if (planes != 3) return 10;
  float pose[16];
  ArFrame_getCameraPoseMatrix(session, frame, pose);
  if (pose[15] != 1.0f) return 11;

  ArSession_destroy(session);
  /* The destroyed session's handles are refused. */
  if (ArFrame_acquireDepthImage(session, frame, &image) != AR_ERROR_INVALID_ARGUMENT) return 12;
  return 0;
}
C
# shellcheck disable=SC2046,SC2086
"$cc" -std=c11 -Wall -Wextra -Werror -pedantic $extra app.c \
  $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs vimbra_sdk_c) \
  -o app
./app > app.txt || { echo "the C program failed ($?):"; cat app.txt; exit 1; }

include="$prefix/include/kelvaron"
for public in platform/vimbra_sdk_c.h depth/depth_source.hpp engine/engine.hpp core/math.hpp \
    platform/ar/ar_session.hpp backends/vimbra_sdk_c/simulated_session.hpp; do
  [ -f "$include/$public" ] || { echo "public header $public is not installed"; exit 1; }
done
if find "$include/backends" -name '*.hpp' ! -name simulated_session.hpp | grep .; then
  echo "the backends' internal headers above are installed"; exit 1
fi

# A downstream C++ project: the package's targets, the public headers and a session of its own.
mkdir downstream
cat > downstream/CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(downstream CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Kelvaron REQUIRED)
add_executable(downstream main.cpp)
target_link_libraries(downstream PRIVATE kelvaron::kelvaron)
CMAKE
cat > downstream/main.cpp <<'CPP'
#include <cstdio>

#include "backends/vimbra_sdk_c/simulated_session.hpp"
#include "depth/depth_source.hpp"

int main() {
  kelvaron::vimbra::SimulatedSessionSettings settings;
  settings.camera = {160, 120};
  auto session = kelvaron::vimbra::SimulatedSession::Create(settings);
  if (!session) {
    std::fprintf(stderr, "%s\n", session.Error().c_str());
    return 1;
  }
  (*session)->Resume();
  for (int i = 0; i < 3; ++i)
    if (!(*session)->Step()) return 2;
  kelvaron::ArCpuImage depth = (*session)->Frame().AcquireDepthImage();
  std::printf("%dx%d depth\n", depth.Width(), depth.Height());
  return depth.Width() == 160 && depth.Height() == 120 ? 0 : 3;
}
CPP
generator=()
command -v ninja > /dev/null && generator=(-G Ninja)
if ! { cmake -S downstream -B downstream/build "${generator[@]}" -DCMAKE_PREFIX_PATH="$prefix" &&
       cmake --build downstream/build; } > downstream.log 2>&1; then
  echo "a downstream project does not build against the package:"; cat downstream.log; exit 1
fi
downstream/build/downstream > downstream.txt || { echo "the downstream program failed"; cat downstream.txt; exit 1; }

if [ -n "$python" ]; then
  site="$prefix/lib/python3/dist-packages"
  [ -d "$site/kelvaron" ] || { echo "the Python module is not installed in $site"; exit 1; }
  # A session, and an evaluation whose cell runs in the program installed beside the module.
  cat > check.py <<'PY'
import sys
import kelvaron
assert kelvaron.__file__.startswith(sys.argv[1]), kelvaron.__file__
frame = kelvaron.Session(world="room", camera=(160, 120)).step()
assert frame.depth.shape == (120, 160), frame.depth.shape
here = kelvaron.evaluate(demos=["measure"], frames=2)
assert kelvaron.evaluate(demos=["measure"], frames=2, in_program=True) == here
PY
  PYTHONPATH="$site" "$python" check.py "$site" > python.txt 2>&1 \
    || { echo "the installed Python module does not run:"; cat python.txt; exit 1; }
fi
echo "install test passed"
