#!/usr/bin/env bash
# The installed package on its own: installed into a temporary prefix and moved elsewhere (as an
# unpacked package would be), the program runs and tours from another working directory without
# KELVARON_ASSETS, reading the installed assets; the exported CMake targets name their
# dependencies, not paths; and a C11 program compiles and links the C library through
# pkg-config and runs. Nothing is built here: it installs what the build made.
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
libdir=$(dirname "$(dirname "$pc")")
cat > app.c <<'C'
#include <stdio.h>
#include <string.h>
#include <vimbra_sdk_c.h>

int main(void) {
  ArImage* image = NULL;
  /* No session is bound in a plain C program: the call is refused, not a crash. */
  const ArStatus status = ArFrame_acquireDepthImage(NULL, NULL, &image);
  if (status == AR_SUCCESS || image != NULL) return 1;
  const char* name = ArStatus_getName(status);
  if (name == NULL || strlen(name) == 0) return 2;
  printf("%s\n", name);
  return 0;
}
C
# shellcheck disable=SC2046,SC2086
"$cc" -std=c11 -Wall -Wextra -Werror -pedantic $extra app.c \
  $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs vimbra_sdk_c) \
  -Wl,-rpath,"$libdir" -o app
./app
echo "install test passed"
