#!/usr/bin/env bash
# Runs a command with a Secret Service of its own: a private session bus and an unlocked GNOME keyring kept in a
# throw-away folder. For machines without a desktop session (CI, containers, the demo on a headless box), where
# the till would otherwise have nowhere safe to keep its API key. Exits 77 when the keyring tools are missing.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    echo "with-keyring: dbus-run-session and gnome-keyring-daemon are needed (scripts/install-deps.sh)" >&2
    exit 77
fi
if [ "${1:-}" != "--inside" ]; then
    exec dbus-run-session -- bash "$0" --inside "$@" 2> >(grep -v "Failed to set fd limit" >&2)
fi
shift
keyring_home=$(mktemp -d)
trap 'kill "${GNOME_KEYRING_PID:-}" 2>/dev/null || true; rm -rf "$keyring_home"' EXIT
# The keyring's password only unlocks this throw-away keyring; it is random per run.
password=$(head -c 18 /dev/urandom | base64)
eval "$(printf '%s' "$password" | XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
"$@"
