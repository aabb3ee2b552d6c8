#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vigorant need.
# Runs apt only when something is missing; uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql libgl-dev
    qt6-serialport-dev qt6-multimedia-dev
    libsqlite3-dev libpq-dev libsodium-dev libzip-dev libcurl4-openssl-dev
    fonts-nanum fonts-nanum-coding
    libxlsxwriter-dev pxlib-dev
    socat poppler-utils python3-openpyxl unrtf sqlite3 zip unzip
    postgresql
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
