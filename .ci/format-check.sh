#!/usr/bin/env bash
# Format check: every tracked C++ source and header must already be formatted by clang-format 14 with the
# repository's .clang-format. Prints each file that is not, with clang-format's own diagnostics, and fails.
#   .ci/format-check.sh            check every tracked *.cpp / *.h
#   .ci/format-check.sh FILE...    check only these files (e.g. the ones a change touched)
# Installs clang-format-14 from Debian when it is missing. Generated and third-party code is left out (see
# `excluded` below); nothing of that kind is tracked today.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
command -v "$formatter" >/dev/null 2>&1 || bash scripts/ensure-packages.sh format-check clang-format-14

# Paths (extended regular expression) that are never checked: build trees, generated and vendored code.
excluded='(^|/)(build[^/]*|third[_-]?party|vendor|external|generated)/|(^|/)(moc|ui|qrc)_[^/]*$'

if [ $# -gt 0 ]; then
    mapfile -t files < <(printf '%s\n' "$@" | grep -E '\.(cpp|h)$' | grep -Ev "$excluded" || true)
else
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -Ev "$excluded" || true)
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "format-check: no C++ files to check"
    exit 0
fi

unformatted=()
report=$(mktemp)
trap 'rm -f "$report"' EXIT
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if ! "$formatter" --style=file --dry-run -Werror "$f" >/dev/null 2>"$report"; then
        unformatted+=("$f")
        echo "not formatted: $f"
        head -n 20 "$report" | sed 's/^/    /'
    fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
    echo
    echo "format-check: ${#unformatted[@]} of ${#files[@]} files are not formatted; run"
    echo "    $formatter -i --style=file <file>"
    exit 1
fi
echo "format-check: all ${#files[@]} files are formatted"
