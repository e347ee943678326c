#!/usr/bin/env bash
# Extracts every text marked for translation (tr(), QCoreApplication::translate) with Qt 6's lupdate into a
# translation source file, so a translator can start from it: build/translations/quillmart.ts unless a path is given.
# Fails when lupdate fails, reports a problem with a marked text (a tr() outside a Q_OBJECT class, ...), or finds
# no text.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=/usr/lib/qt6/bin/lupdate
out=${1:-build/translations/quillmart.ts}
mkdir -p "$(dirname "$out")"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$lupdate" -no-obsolete -locations relative src -ts "$out" >"$log" 2>&1 || {
    cat "$log"
    echo "translations: lupdate failed" >&2
    exit 1
}
cat "$log"
# lupdate prints its progress on three kinds of lines; anything else is a problem with a marked text.
if grep -vE "^(Scanning directory '|Updating '|    Found [0-9]+ source text)" "$log" | grep -q .; then
    echo "translations: lupdate reported problems (above)" >&2
    exit 1
fi
count=$(grep -c '<source>' "$out" || true)
if [ "$count" -eq 0 ]; then
    echo "translations: no text marked for translation found" >&2
    exit 1
fi
echo "translations: $count texts in $out"
