#!/usr/bin/env bash
# Installs what is missing, builds, runs every suite, and ends with one line
# "N passed, N failed" over all of them.
set -uo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh || exit 1
./scripts/build.sh default || { echo "0 passed, 1 failed"; exit 1; }

reports=build/test-reports
rm -rf "$reports" && mkdir -p "$reports"
vitest=$PWD/ui/node_modules/.bin/vitest
total_passed=0
total_failed=0

suite() {  # name kind report command...
  local name=$1 kind=$2 report=$3
  shift 3
  echo "=== $name"
  "$@"
  read -r passed failed < <(node scripts/suite-counts.mjs "$kind" "$report")
  echo "--- $name: $passed passed, $failed failed"
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
}

suite "lint (ESLint, Prettier)" lint "$reports/lint" ./scripts/lint.sh "$reports/lint"
suite "host (CTest)" junit "$reports/host.xml" \
  ctest --test-dir build -j "$(nproc)" --output-on-failure --output-junit "$PWD/$reports/host.xml"
# The strict readers under libFuzzer for a few seconds, where clang is installed.
if command -v clang++ > /dev/null; then
  suite "readers fuzzer (libFuzzer)" junit "$reports/fuzz.xml" bash -c "
    ./scripts/build.sh fuzz > '$reports/fuzz-build.log' 2>&1 || { tail -n 40 '$reports/fuzz-build.log'; exit 1; }
    ctest --test-dir build-fuzz --output-on-failure --output-junit '$PWD/$reports/fuzz.xml'"
fi
suite "interface (Vitest)" vitest "$reports/ui.json" \
  bash -c "cd ui && '$vitest' run --reporter=default --reporter=json --outputFile='$PWD/$reports/ui.json'"
# These suites start the host or the stand-in backend, whose stop sweeps every
# backend process of the user: one run at a time on a machine.
lock="flock /tmp/morvane-backend.lock"
suite "browser (Chromium)" vitest "$reports/browser.json" \
  $lock bash -c "cd tests && '$vitest' run --config vitest.browser.config.mts --reporter=default --reporter=json --outputFile='$PWD/$reports/browser.json'"
suite "desktop (WebKitGTK under Xvfb)" vitest "$reports/desktop.json" \
  $lock ./scripts/in-virtual-display.sh bash -c "cd tests && '$vitest' run --config vitest.desktop.config.mts --reporter=default --reporter=json --outputFile='$PWD/$reports/desktop.json'"

echo "$total_passed passed, $total_failed failed"
[[ $total_failed -eq 0 ]]
