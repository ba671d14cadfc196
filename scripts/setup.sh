#!/usr/bin/env bash
# Installs every Debian package Kelvaron needs to build, test and run. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  libglm-dev libbullet-dev nlohmann-json3-dev libpng-dev zlib1g-dev
  libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libglfw3-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg
  libassimp-dev libembree-dev
  fonts-dejavu-core xvfb xauth
  libfreetype-dev clang libclang-rt-dev
  libcli11-dev pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pytest
  python3-distributed python3-matplotlib chromium
  dpkg-dev file
  python3-open3d python3-av
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages already installed"
  exit 0
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
