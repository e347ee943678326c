#!/usr/bin/env bash
# Installs the Debian packages named after the first argument (a label for the output) that are not installed yet.
#   bash scripts/ensure-packages.sh LABEL PACKAGE...
# Safe to run again: with everything present it only says so.
set -euo pipefail
label=$1
shift

missing=()
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "$label: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
