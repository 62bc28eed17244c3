#!/usr/bin/env bash
# Fuzzes the strict JSON readers with libFuzzer (clang) for a while.
# ./test.sh runs the same fuzzer for a few seconds when clang is installed.
# Usage: scripts/fuzz-readers.sh [SECONDS]   (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
./scripts/build.sh fuzz
build-fuzz/host/provisioning/morvane-readers-fuzzer -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  build-fuzz/readers-corpus host/provisioning/fuzz-corpus
