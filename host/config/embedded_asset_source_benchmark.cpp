// Serving the main script, the lookup and the Brotli decode that every load
// of the page repeats, against the plain decoder on the same stream into a
// buffer it keeps: the serve should cost no more than the decode. The last
// line gives the serve's speed as a share of the plain decode's.
//
//   morvane-assets-benchmark [google-benchmark flags]
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "config/embedded_asset_source.h"
#include "config/interface_files.h"
#include "config/security_policy.h"

namespace morvane::config {
namespace {

// The largest script of the build is the main one.
const EmbeddedFile& main_script(const EmbeddedFileTable& table) {
  const auto script_size = [](const EmbeddedFile& file) {
    return file.path.ends_with(".js") ? static_cast<std::int64_t>(file.size) : -1;
  };
  return *std::max_element(
      table.files.begin(), table.files.end(),
      [&](const EmbeddedFile& a, const EmbeddedFile& b) { return script_size(a) < script_size(b); });
}

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Page faults per answer show memory handed back to the kernel and taken
// again; the times alone would not say why.
class FaultCounter {
 public:
  explicit FaultCounter(benchmark::State& state) : state_(state), start_(minor_faults()) {}
  ~FaultCounter() {
    state_.counters["faults"] = benchmark::Counter(static_cast<double>(minor_faults() - start_),
                                                   benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  const long start_;
};

void ServeMainScript(benchmark::State& state) {
  const EmbeddedFileTable table = embedded_interface_files();
  const EmbeddedAssetSource source(table, content_security_policy());
  const EmbeddedFile& script = main_script(table);
  const std::string path(script.path);
  {
    FaultCounter faults(state);
    for (auto _ : state) {
      shell::AssetResponse response = source.serve(path);
      benchmark::DoNotOptimize(response.body.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size));
  state.SetLabel(path);
}
BENCHMARK(ServeMainScript)->Unit(benchmark::kMicrosecond);

void PlainDecodeMainScript(benchmark::State& state) {
  const EmbeddedFile& script = main_script(embedded_interface_files());
  std::vector<std::uint8_t> out(script.size);
  {
    FaultCounter faults(state);
    for (auto _ : state) {
      std::size_t size = out.size();
      if (BrotliDecoderDecompress(script.brotli.size(), script.brotli.data(), &size, out.data()) !=
              BROTLI_DECODER_RESULT_SUCCESS ||
          size != script.size) {
        state.SkipWithError("the main script does not decode");
        break;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size));
  state.SetLabel(std::string(script.path));
}
BENCHMARK(PlainDecodeMainScript)->Unit(benchmark::kMicrosecond);

// The console's table, then the two side by side by their median CPU time,
// which counts the kernel's page faults but not the waits of a busy machine.
class SideBySide final : public benchmark::ConsoleReporter {
 public:
  SideBySide() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      Times& times = times_[run.run_name.function_name];
      if (run.run_type == Run::RT_Iteration) times.runs.push_back(run.GetAdjustedCPUTime());
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times.median = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const double serve = times_["ServeMainScript"].best_median();
    const double plain = times_["PlainDecodeMainScript"].best_median();
    if (serve <= 0 || plain <= 0) return;
    std::printf(
        "serve %.0f us, plain decode %.0f us (median CPU time per answer): "
        "the serve runs at %.2fx the plain decode\n",
        serve, plain, plain / serve);
  }

 private:
  struct Times {
    std::vector<double> runs;
    double median = 0;

    double best_median() {
      if (median > 0 || runs.empty()) return median;
      std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
      return runs[runs.size() / 2];
    }
  };

  std::map<std::string, Times> times_;
};

}  // namespace
}  // namespace morvane::config

// The two run in turns, several times over, so that a change in the
// machine's load falls on both; flags given on the command line win.
int main(int argc, char** argv) {
  std::vector<char*> args = {argv[0]};
  std::string defaults[] = {"--benchmark_repetitions=6", "--benchmark_enable_random_interleaving=true",
                            "--benchmark_report_aggregates_only=true"};
  for (std::string& flag : defaults) args.push_back(flag.data());
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  morvane::config::SideBySide reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
