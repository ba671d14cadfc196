#!/usr/bin/env bash
# The Debian package of the build, unpacked into a scratch root as dpkg would install it (no
# root rights, nothing installed on this machine): its program tours every demo from the
# package's own libraries and assets, its libraries carry their SONAMEs, and its Python module
# imports from the package's dist-packages. The .tar.gz of the same install runs from wherever
# it is unpacked. The tour is --quick with 3 frames a demo at a small
# screen, which keeps the test under a minute: every demo is loaded and drawn, none is worked
# through in full.
#   package_test.sh BUILD_DIR [PYTHON]
set -euo pipefail
build=$(cd "$1" && pwd)
python=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work/packages" > "$work/cpack.log" 2>&1 \
  || { echo "cpack failed:"; cat "$work/cpack.log"; exit 1; }
deb=$(find "$work/packages" -maxdepth 1 -name 'kelvaron_*.deb')
[ -n "$deb" ] || { echo "no .deb made:"; cat "$work/cpack.log"; exit 1; }
dpkg-deb --field "$deb" Package Version Depends | grep -q "^Depends: .*libbullet" \
  || { echo "the package names no dependencies:"; dpkg-deb --info "$deb"; exit 1; }
root="$work/root"
dpkg-deb -x "$deb" "$root"

lib=$(find "$root/usr/lib" -maxdepth 2 -name 'libvimbra_sdk_c.so.*.*.*' | head -1)
[ -n "$lib" ] || { echo "no versioned C library in the package"; exit 1; }
readelf -d "$lib" | grep -q "SONAME.*libvimbra_sdk_c\.so\.[0-9]" || { echo "no SONAME on $lib"; exit 1; }
if find "$root" -path '*include/kelvaron/backends/vimbra/*' | grep .; then
  echo "the package installs the runtime's internal headers"; exit 1
fi

cd "$work"
unset KELVARON_ASSETS KELVARON_FONT
tgz=$(find "$work/packages" -maxdepth 1 -name 'kelvaron-*.tar.gz')
mkdir unpacked
tar xzf "$tgz" -C unpacked
unpacked/bin/kelvaron worlds | grep -qx room || { echo "the archive's program does not run"; exit 1; }
if ! "$root/usr/bin/kelvaron" tour --quick --out tour --headless --screen 270x585 \
    --camera 160x120 --frames-per-demo 3 --fixed-dt 0.25 > tour.txt 2>&1; then
  echo "the packaged program's tour failed:"; cat tour.txt; exit 1
fi
grep -q "Tour passed" tour.txt || { echo "the tour did not pass:"; cat tour.txt; exit 1; }
# Every demo of the package's assets was loaded, from the package.
demos=$(find "$root/usr/share/kelvaron/assets/scenes/demos" -name '*.json' | wc -l)
loaded=$(grep -c '"loaded": true' tour/report.json || true)
from_package=$(grep -c "\"file\": \"$root/usr/share/kelvaron/assets/scenes/demos/" tour/report.json || true)
if [ "$loaded" -ne "$demos" ] || [ "$from_package" -ne "$demos" ]; then
  echo "of $demos demos, $loaded loaded and $from_package from the package:"; cat tour.txt; exit 1
fi

if [ -n "$python" ]; then
  PYTHONPATH="$root/usr/lib/python3/dist-packages" "$python" -c \
    "import kelvaron; f = kelvaron.Session(world='room', camera=(160, 120)).step(); print(f.depth.shape)" \
    > python.txt || { echo "the packaged Python module does not run"; exit 1; }
fi
echo "package test passed"
