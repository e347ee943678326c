#!/usr/bin/env bash
# Layer check: the user interface is the top of the libraries, and only the program sits above it.
#   - nothing below the user interface (src/common, models, store, backoffice, selling, till, printing,
#     maintenance, app) includes a widget header: none of src/ui or src/program, none of Qt Widgets;
#   - nothing in src/ui includes the store (src/store) or Qt SQL: widgets call the layers below and show results;
#   - no user interface library names the store library on its link line.
# Prints each offending line and fails. Qt's headers are found with qtpaths6 (or QT_INSTALL_HEADERS).
#   .ci/layer-check.sh            check the repository
#   .ci/layer-check.sh ROOT       check another copy of it (used to show that a planted fault is caught)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# Files that may still break a rule, each with the rule it breaks. Keep this empty: a file lands here only while its
# move to the layers below is under way, and leaves with that move.
allowed=(
)

headers=${QT_INSTALL_HEADERS:-$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)}
if [ -z "$headers" ] || [ ! -d "$headers/QtWidgets" ]; then
    echo "layer-check: Qt's QtWidgets headers not found (set QT_INSTALL_HEADERS)" >&2
    exit 2
fi
# The Qt Widgets header names: QtWidgets' own, without the few it forwards from Qt Core and Qt Gui (QAction, ...).
widget_headers=$(comm -23 <(ls "$headers/QtWidgets" | sort) <(ls "$headers/QtCore" "$headers/QtGui" | sort -u))

is_allowed() { # file rule
    local entry
    for entry in "${allowed[@]}"; do
        [ "$entry" = "$1 $2" ] && return 0
    done
    return 1
}

failures=0
report() { # file rule line
    if is_allowed "$1" "$2"; then
        return
    fi
    echo "$3"
    failures=$((failures + 1))
}

# Every #include of the given files as "file:line:path".
includes() {
    grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' "$@" 2>/dev/null |
        sed -E 's/^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1:\2/' || true
}

mapfile -t below < <(find src/common src/models src/store src/backoffice src/selling src/till src/printing \
    src/maintenance src/app -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
while IFS=: read -r file line path; do
    [ -n "$file" ] || continue
    name=${path##*/}
    if [[ $path == ui/* || $path == program/* ]]; then
        report "$file" widget "$file:$line: includes $path (a widget header) below the user interface"
    elif [[ $path == QtWidgets || $path == QtWidgets/* ]] || grep -qxF "$name" <<<"$widget_headers"; then
        report "$file" widget "$file:$line: includes <$path> (Qt Widgets) below the user interface"
    fi
done < <(includes "${below[@]}")

mapfile -t ui < <(find src/ui -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
while IFS=: read -r file line path; do
    [ -n "$file" ] || continue
    if [[ $path == store/* ]]; then
        report "$file" store "$file:$line: includes $path: the user interface calls the layers below the store"
    elif [[ $path == QtSql || $path == QtSql/* || $path == QSql* ]]; then
        report "$file" store "$file:$line: includes <$path>: the user interface holds no SQL"
    fi
done < <(includes "${ui[@]}")

while IFS=: read -r file line text; do
    [ -n "$file" ] || continue
    report "$file" link "$file:$line: a user interface library links quillmart_store: $text"
done < <(find src/ui -name CMakeLists.txt -print0 | xargs -0 grep -HnwE 'quillmart_store' || true)

if [ "$failures" -gt 0 ]; then
    echo "layer-check: $failures line(s) break the layers (DESIGN.md: Layout)" >&2
    exit 1
fi
echo "layer-check: the layers hold"
