#!/usr/bin/env bash
# Installs every Debian package Quillmart needs to build, test and run the demo.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git openssl ca-certificates
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6
    qcoro-qt6-dev qt6-httpserver-dev qt6-websockets-dev
    qt6-serialport-dev qt6-connectivity-dev qtkeychain-qt6-dev
    nlohmann-json3-dev libsqlite3-dev libsodium-dev libzip-dev libcups2-dev sqlite3
    libgtest-dev libgmock-dev libbenchmark-dev
    libqrencode-dev fonts-dejavu-core ccache
    dbus-daemon gnome-keyring
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
