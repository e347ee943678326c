#!/usr/bin/env bash
# Extra packages that only the printing tests need, kept out of the developer install: a CUPS scheduler with
# its socket backend (spooler path), socat (serial test print), MinGW-w64 (cross-built rawspool.dll) and Wine
# (runs the DLL). The tests skip cleanly without them.
set -euo pipefail

packages=(cups-daemon cups socat g++-mingw-w64-x86-64 wine wine64)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "printing-extras: all packages present"
    exit 0
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
# The package's own scheduler is not needed: the tests start one of their own on loopback.
