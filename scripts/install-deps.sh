#!/usr/bin/env bash
# Installs every Debian package Quillmart needs to build, test and run the demo.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git openssl ca-certificates
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6
    qcoro-qt6-dev qt6-httpserver-dev qt6-websockets-dev
    qt6-serialport-dev qt6-connectivity-dev qtkeychain-qt6-dev
    qt6-l10n-tools
    nlohmann-json3-dev libsqlite3-dev libsodium-dev libzip-dev libcups2-dev sqlite3
    libgtest-dev libgmock-dev libbenchmark-dev
    libqrencode-dev fonts-dejavu-core ccache
    dbus-daemon gnome-keyring
)

exec bash "$(dirname "$0")/ensure-packages.sh" install-deps "${packages[@]}"
