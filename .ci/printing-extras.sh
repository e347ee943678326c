#!/usr/bin/env bash
# Extra packages that only the printing tests need, kept out of the developer install: a CUPS scheduler with
# its socket backend (spooler path), socat (serial test print), MinGW-w64 (cross-built rawspool.dll) and Wine
# (runs the DLL). The tests skip cleanly without them.
set -euo pipefail

packages=(cups-daemon cups socat g++-mingw-w64-x86-64 wine wine64)

exec bash "$(dirname "$0")/../scripts/ensure-packages.sh" printing-extras "${packages[@]}"
