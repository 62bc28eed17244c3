#!/usr/bin/env bash
# Fuzzes the strict JSON readers with libFuzzer (clang) for a while; not part
# of CI. Usage: scripts/fuzz-readers.sh [SECONDS]   (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
out=build/fuzz
mkdir -p "$out/corpus"
version=$(node -p "require('./ui/package.json').version")
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Ihost -DMORVANE_VERSION="\"$version\"" -DMORVANE_DISTRIBUTION_HOST='"fuzz.invalid"' \
  -DMORVANE_PRODUCT_WEB_PAGE='"https://fuzz.invalid"' \
  host/json/readers_fuzzer.cpp host/json/parser.cpp host/json/record_reader.cpp \
  host/provisioning/{runtime_manifest,code_manifest,text,safe_paths,version_order,http_request,local_file,distribution_addresses,install_checks,manifest_signature}.cpp \
  host/platform/environment.cpp -lcurl -lsodium -o "$out/readers_fuzzer"
printf '{"schema_version":3,"version":"1","runtimes":{"t":{"url":null,"capabilities":{"a":{"required_files":["x"]}},"code_loader":{"api_version":1}}}}' > "$out/corpus/runtime.json"
printf '{"schema_version":1,"version":"1","min_app_version":"1","required_runtime_loader_api_version":1,"targets":["t"],"required_capabilities":["c"],"url":"u","sha256":"s","size_bytes":1}' > "$out/corpus/code.json"
"$out/readers_fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$out/corpus"
