// What the guard adds to the start of a child: a start of /bin/true under
// its guard, waited for, against the same start without one (posix_spawn).
// The last line gives both medians and the difference.
//
//   morvane-child-benchmark [google-benchmark flags]
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/environment.h"

extern char** environ;

namespace morvane::platform {
namespace {

void StartUnderGuard(benchmark::State& state) {
  const ChildCommand command{"/bin/true", {}, std::nullopt, Environment::snapshot()};
  for (auto _ : state) {
    auto child = spawn_child(command);
    if (!child) {
      state.SkipWithError(child.error().c_str());
      break;
    }
    (*child)->wait();
  }
}
BENCHMARK(StartUnderGuard)->Unit(benchmark::kMicrosecond)->UseRealTime();

void StartWithoutGuard(benchmark::State& state) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    ::waitpid(pid, nullptr, 0);
  }
}
BENCHMARK(StartWithoutGuard)->Unit(benchmark::kMicrosecond)->UseRealTime();

class SideBySide final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const double guarded = medians_["StartUnderGuard"];
    const double plain = medians_["StartWithoutGuard"];
    if (guarded <= 0 || plain <= 0) return;
    std::printf("under its guard %.0f us, without %.0f us (median wall time per start): the guard adds %.0f us\n",
                guarded, plain, guarded - plain);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace
}  // namespace morvane::platform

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
  morvane::platform::SideBySide reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
