#!/usr/bin/env bash
# CI: every libFuzzer target for 30 seconds on its seeds (clang with AddressSanitizer and UndefinedBehaviorSanitizer).
# clang-14 is Debian's clang; libclang-rt-14-dev holds its sanitizer runtimes and libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(clang-14 clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
exec bash scripts/fuzz all "${QUILLMART_FUZZ_SECONDS:-30}"
