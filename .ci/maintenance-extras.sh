#!/usr/bin/env bash
# Extra packages that only the maintenance tests need, kept out of the developer install: 7-Zip (p7zip-full), the
# independent reader that checks the encrypted diagnostics archive, Debian's chromium, the headless browser that
# runs the order display pages, and zbarimg (zbar-tools), the independent reader that scans the displays' QR codes.
# Those tests fail, rather than skip, when the tools are missing.
set -euo pipefail

packages=(p7zip-full chromium zbar-tools)

exec bash "$(dirname "$0")/../scripts/ensure-packages.sh" maintenance-extras "${packages[@]}"
