#!/bin/bash
# Installs everything LUMBRANT needs to build, test and benchmark on Debian 12.
# Run as root on a fresh machine; safe to run again.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    juce-modules-source juce-tools
    libflac-dev libvorbis-dev libogg-dev libcurl4-gnutls-dev libfreetype-dev libfftw3-dev
    libgtest-dev googletest libbenchmark-dev
    xvfb xauth fonts-dejavu-core libx11-dev
    lame librubberband-dev lmms-common
    sox midicsv aubio-tools
    xclip
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
