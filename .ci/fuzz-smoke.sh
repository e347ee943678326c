#!/usr/bin/env bash
# CI: every libFuzzer target for 30 seconds on its seeds (clang with AddressSanitizer and UndefinedBehaviorSanitizer).
# clang-14 is Debian's clang; libclang-rt-14-dev holds its sanitizer runtimes and libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(clang-14 clang libclang-rt-14-dev)
bash scripts/ensure-packages.sh fuzz-smoke "${packages[@]}"
# A fixed seed: CI repeats the same search each time, so a red run names a real finding that can be replayed;
# the long runs (scripts/fuzz TARGET 600) explore with fresh seeds.
exec bash scripts/fuzz all "${QUILLMART_FUZZ_SECONDS:-30}" -seed="${QUILLMART_FUZZ_SEED:-1}"
