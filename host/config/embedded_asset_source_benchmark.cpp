// Serving the main script: the lookup and the Brotli decode that every load
// of the page repeats.
#include <benchmark/benchmark.h>

#include "config/embedded_asset_source.h"
#include "config/interface_files.h"
#include "config/security_policy.h"

namespace morvane::config {
namespace {

// The largest script of the build is the main one.
std::string main_script_path(const EmbeddedFileTable& table) {
  std::string path;
  std::size_t largest = 0;
  for (const EmbeddedFile& file : table.files) {
    if (!file.path.ends_with(".js")) continue;
    const std::size_t size = table.get(file.path)->size();
    if (size > largest) {
      largest = size;
      path = file.path;
    }
  }
  return path;
}

void ServeMainScript(benchmark::State& state) {
  const EmbeddedFileTable table = embedded_interface_files();
  const EmbeddedAssetSource source(table, content_security_policy());
  const std::string path = main_script_path(table);
  std::size_t bytes = 0;
  for (auto _ : state) {
    shell::AssetResponse response = source.serve(path);
    bytes += response.body.size();
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetLabel(path);
}
BENCHMARK(ServeMainScript);

}  // namespace
}  // namespace morvane::config
