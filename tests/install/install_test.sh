#!/usr/bin/env bash
# The installed package on its own: installed into a temporary prefix and moved elsewhere (as an
# unpacked package would be), the program runs and tours from another working directory without
# KELVARON_ASSETS, reading the installed assets; the exported CMake targets name their
# dependencies, not paths; and a C11 program compiles and links the C library through
# pkg-config alone and runs a simulated session of its own, getting frames and depth. Nothing is
# built here: it installs what the build made.
#   install_test.sh BUILD_DIR C_COMPILER [EXTRA_C_FLAGS]
set -euo pipefail
build=$1
cc=$2
extra=${3:-}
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
echo "install test passed"
