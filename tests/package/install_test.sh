#!/usr/bin/env bash
# install_test.sh BUILD_DIR VERSION PACKAGING_DIR
# Makes the Debian package from the built tree (cpack), installs it, checks what it put where, runs
# `quillmart --version` and starts the installed program offscreen on a throw-away data folder until its log shows
# the main window, then removes the package. Exit 77 (skipped) without root or dpkg/apt-get.
set -euo pipefail
build=$1
version=$2
packaging=$3

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v dpkg >/dev/null && command -v apt-get >/dev/null || skip "dpkg and apt-get are needed"
command -v cpack >/dev/null || skip "cpack is needed"
if dpkg-query -W -f='${Status}' quillmart 2>/dev/null | grep -q "install ok installed"; then
    skip "quillmart is already installed on this machine; the test does not replace it (dpkg --purge quillmart)"
fi

work=$(mktemp -d)
installed=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    if [ -n "$installed" ]; then
        apt-get purge -y -q -o DPkg::Lock::Timeout=600 quillmart >/dev/null || dpkg --purge quillmart || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The metadata files are valid where the validators are installed (CI installs them).
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$packaging/com.pennywell.Quillmart.metainfo.xml"
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$packaging/com.pennywell.Quillmart.desktop"
fi

# 1. The package, from this build tree (nothing is compiled again).
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"; fail "cpack did not make the package"; }
deb="$work/pkg/quillmart_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls -l "$work/pkg"; fail "no package at $deb"; }
dpkg-deb -f "$deb" Depends | grep -q libqt6sql6-sqlite || fail "the package does not depend on the Qt SQLite driver"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the package's library dependencies are missing"

# 2. Installed the way an administrator would: apt resolves what the package depends on.
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "$deb" \
    >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "the package did not install"; }
dpkg-query -W -f='${Status} ${Version}\n' quillmart | grep -q "install ok installed $version" ||
    fail "dpkg does not list quillmart $version as installed"
for f in /usr/bin/quillmart /usr/share/quillmart/assets/Webserver/index.html /usr/share/quillmart/assets/images/pennywell.png \
    /usr/share/applications/com.pennywell.Quillmart.desktop /usr/share/metainfo/com.pennywell.Quillmart.metainfo.xml \
    /usr/share/icons/hicolor/256x256/apps/com.pennywell.Quillmart.png; do
    [ -f "$f" ] || fail "$f is not installed"
done

# 3. The installed program answers --version.
out=$(/usr/bin/quillmart --version)
[ "$out" = "Quillmart $version" ] || fail "quillmart --version printed '$out'"
echo "installed: $out"

# 4. Started offscreen on a data folder of its own: it opens its log and database and shows the main window.
data="$work/data"
mkdir -p "$data"
(cd "$work" && exec env -u QUILLMART_CONFIG QT_QPA_PLATFORM=offscreen QUILLMART_DATA_DIR="$data" \
    /usr/bin/quillmart >"$work/app.out" 2>&1) &
app_pid=$!
log="$data/app_log.txt"
for _ in $(seq 1 600); do
    [ -f "$log" ] && grep -q "after runapp" "$log" && break
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.out" "$log" 2>/dev/null; fail "the program stopped"; }
    sleep 0.1
done
grep -q "after runapp" "$log" 2>/dev/null || { cat "$work/app.out" "$log" 2>/dev/null; fail "no start-up lines in $log"; }
for line in "before database init" "catalogue reads step the connection directly" "after database init" "after runapp"; do
    grep -q "$line" "$log" || fail "the log lacks '$line'"
done
# The order display pages were found in the installed layout (the port may be taken by another till: that is
# logged and the till goes on).
if grep -q "Order display folder not found" "$log"; then cat "$log"; fail "the installed program did not find its pages"; fi
grep -q "Server running on\|Error starting server" "$log" || { cat "$log"; fail "the order display server did not start"; }
[ -f "$data/app_database.db" ] || fail "no database in the data folder"
kill -0 "$app_pid" 2>/dev/null || fail "the program stopped after start-up"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "started; its log:"
sed "s/^/    /" "$log"

# 5. Removed again: nothing of the program is left.
apt-get purge -y -q -o DPkg::Lock::Timeout=600 quillmart >"$work/remove.log" 2>&1 || {
    cat "$work/remove.log"; fail "the package did not remove"; }
installed=""
[ ! -e /usr/bin/quillmart ] || fail "/usr/bin/quillmart is left after removal"
[ ! -e /usr/share/quillmart ] || fail "/usr/share/quillmart is left after removal"
echo "removed"
