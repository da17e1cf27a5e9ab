#!/usr/bin/env bash
# Installs every Debian package that building, running and testing photo-raffle needs.
# Run as root on Debian 12. Installs only what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
    libxcb1-dev libx11-dev
    libjpeg62-turbo-dev libxxhash-dev
    libpulse-dev libsndfile1-dev
    libbenchmark-dev
    fonts-arphic-uming fonts-arphic-ukai
    xvfb xauth xdotool x11-utils x11-xserver-utils openbox fluxbox
    weston xwayland qt6-wayland sway
    clang libclang-rt-14-dev lld
    desktop-file-utils appstream
    pulseaudio pulseaudio-utils
    dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]}; run as root to install them" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
