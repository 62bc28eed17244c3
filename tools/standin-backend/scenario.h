// What a test wants this run of the stand-in to do, read from the JSON file
// named by STANDIN_SCENARIO. See README.md for the format.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace standin {

using Json = nlohmann::json;

// One step of the start-up script, run after the port is bound.
struct StartupStep {
  enum class Kind { Stdout, Stderr, StdoutFile, StderrFile, Ready, Sleep, Exit, SpawnGrandchild, SpawnWorker };
  Kind kind = Kind::Ready;
  std::string text;  // a line, a file path, or "same_group" / "own_group" / "own_session"
  int times = 1;
  int number = 0;    // milliseconds or exit code
};

struct FailingStarts {
  int count = 0;
  std::string counter_file;
  int exit_code = 1;
  std::string stderr_line;
};

struct HealthOverride {
  std::chrono::milliseconds delay{0};
  int status = 200;
  std::optional<std::string> body_file;
  Json merge_patch;
};

struct Scenario {
  std::vector<StartupStep> startup{StartupStep{}};
  std::optional<FailingStarts> fail_first_starts;
  bool ignore_sigterm = false;
  std::chrono::milliseconds cleanup_delay{0};
  HealthOverride health;
  std::vector<std::string> allow_origins;
  // The keys that endpoint groups read for themselves, as given.
  Json extra = Json::object();
};

// Throws std::runtime_error with a readable reason. `group_keys` are the
// top-level keys that endpoint groups own; any other unknown key is an error.
Scenario parse_scenario(const Json& document, const std::set<std::string>& group_keys);
Scenario load_scenario(const std::string& path, const std::set<std::string>& group_keys);

// For an endpoint group whose own keys do not hold: one line on standard
// error and exit code 2, as for the rest of the scenario.
[[noreturn]] void exit_with_scenario_error(const std::string& reason);

}  // namespace standin
