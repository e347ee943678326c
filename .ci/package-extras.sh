#!/usr/bin/env bash
# Extra packages that only the package test needs, kept out of the developer install: the validators of the
# desktop entry and the AppStream metadata. The test skips those checks without them.
set -euo pipefail

packages=(appstream desktop-file-utils)

exec bash "$(dirname "$0")/../scripts/ensure-packages.sh" package-extras "${packages[@]}"
