#!/usr/bin/env bash
# ESLint and Prettier over the interface and its tests. Prints their findings;
# with a folder, also leaves there ESLint's JSON report and the files Prettier
# would change, one a line, for test.sh to count. Both keep a cache in build/.
set -uo pipefail
cd "$(dirname "$0")/.."
reports=${1:-$(mktemp -d)}
mkdir -p "$reports" build
rm -f "$reports/eslint.json" "$reports/unformatted.txt"
bin=ui/node_modules/.bin
cache=(--cache --cache-strategy content)

# The JSON report prints nothing: a second run, from the cache, shows the findings.
"$bin/eslint" "${cache[@]}" --cache-location build/eslint-cache --format json --output-file "$reports/eslint.json" ui tests ||
  "$bin/eslint" "${cache[@]}" --cache-location build/eslint-cache ui tests
eslint_status=$?

"$bin/prettier" "${cache[@]}" --cache-location build/prettier-cache --list-different ui tests > "$reports/unformatted.txt"
prettier_status=$?
# Status 2 is Prettier's own failure, counted as a file it could not check.
((prettier_status < 2)) || echo "(Prettier could not check every file)" >> "$reports/unformatted.txt"
sed 's/^/not formatted: /' "$reports/unformatted.txt"

((eslint_status == 0 && prettier_status == 0))
