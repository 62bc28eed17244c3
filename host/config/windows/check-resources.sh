#!/usr/bin/env bash
# Compiles the Windows resources with the cross tools and checks what the
# executable would carry.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
x86_64-w64-mingw32-windres --preprocessor=cpp -i windows/morvane.rc -O res -o "$out/morvane.res"
x86_64-w64-mingw32-windres -J res -i "$out/morvane.res" -O rc -o "$out/decoded.rc"
decoded="$out/decoded.rc"
fail() { echo "resource check failed: $*" >&2; exit 1; }
[[ $(grep -c 'RT_ICON \*/' "$decoded") -eq 6 ]] || fail "expected six icon images"
grep -q 'RT_GROUP_ICON' "$decoded" || fail "no icon group"
grep -q 'FILEVERSION 1, 0, 3, 0' "$decoded" || fail "file version"
grep -q 'PRODUCTVERSION 1, 0, 3, 0' "$decoded" || fail "product version"
for value in '"CompanyName", "morvane"' '"FileDescription", "Morvane"' '"ProductName", "Morvane"' \
  '"FileVersion", "1.0.3-beta.15"' '"ProductVersion", "1.0.3-beta.15"'; do
  grep -qF "VALUE $value" "$decoded" || fail "missing $value"
done
grep -q 'RT_MANIFEST' "$decoded" || fail "no manifest"
grep -q 'Microsoft.Windows.Common-Controls' "$decoded" || fail "manifest lacks the common controls"
# The icon group lists the images in order: 32, 16, 24, 48, 64, 256.
sizes=$(od -An -tu1 -j6 -w16 icons/icon.ico | awk 'NR<=6 {print ($1==0?256:$1)}' | tr '\n' ' ')
[[ "$sizes" == "32 16 24 48 64 256 " ]] || fail "icon order: $sizes"
echo "Windows resources OK"
