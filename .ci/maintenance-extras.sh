#!/usr/bin/env bash
# Extra packages that only the maintenance tests need, kept out of the developer install: 7-Zip (p7zip-full), the
# independent reader that checks the encrypted diagnostics archive, and Debian's chromium, the headless browser that
# runs the order display pages. Those tests fail, rather than skip, when the tools are missing.
set -euo pipefail

packages=(p7zip-full chromium)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "maintenance-extras: all packages present"
    exit 0
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
