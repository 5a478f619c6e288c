#!/usr/bin/env bash
# Installs every Debian package Morvessa needs to build, run and test.
# Does nothing when all of them are present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    clang libclang-rt-14-dev clang-format
    libsdl2-dev
    libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri mesa-utils-bin
    libpng-dev zlib1g-dev libogg-dev libvorbis-dev
    libfreetype-dev fonts-dejavu-core fonts-ipafont-gothic
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev
    xvfb xauth x11-utils x11-apps xdotool
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    apt_get=(apt-get)
else
    apt_get=(sudo apt-get)
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -q
"${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
