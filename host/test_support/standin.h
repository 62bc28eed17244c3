// The stand-in backend as tests drive it: a scenario file and a record file
// in a folder of the test's own, handed to every child the host starts
// through the environment overlay.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/environment.h"
#include "platform/process_table.h"
#include "provisioning/launch_spec.h"
#include "test_support/files.h"
#include "test_support/temp_dir.h"

namespace morvane::test_support {

inline std::string standin_backend() { return MORVANE_STANDIN_BACKEND; }

// Waits for a condition that another process or thread makes true.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline bool process_alive(pid_t pid) {
  // A zombie counts as gone: it runs no more.
  const std::string text = platform::proc_text(pid, "stat");
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Runs and is not about to end: no SIGKILL waits for it and it has not
// begun to exit, so a kill sent to it before now would show.
inline bool still_runs(pid_t pid) {
  if (!process_alive(pid)) return false;
  const std::string text = platform::proc_text(pid, "stat");
  std::istringstream fields(text.substr(text.rfind(')') + 1));
  std::string field;
  unsigned long flags = 0;
  // The state, then fields 4 to 8, then the flags.
  for (int skipped = 3; skipped <= 8; ++skipped) fields >> field;
  fields >> flags;
  constexpr unsigned long kExiting = 0x4;
  if (!fields || (flags & kExiting)) return false;
  std::istringstream status(platform::proc_text(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
    if (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGKILL - 1))) return false;
  }
  return true;
}

inline void end_if_still(pid_t pid, const std::string& executable) {
  if (platform::executable_name(pid) != executable) return;
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

class Standin {
 public:
  Standin() {
    platform::Environment::set_overlay("STANDIN_RECORD", record_path().string());
  }
  // Whatever a failed test left running of the stand-in is ended.
  ~Standin() {
    platform::Environment::clear_overlay();
    for (const auto& start : records("start")) end_if_still(start["pid"].get<pid_t>(), "morvane-backend");
    for (const auto& worker : records("worker")) end_if_still(worker["pid"].get<pid_t>(), "morvane-backend");
    for (const auto& grandchild : records("grandchild")) end_if_still(grandchild["pid"].get<pid_t>(), "sleep");
  }

  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path record_path() const { return dir() / "record.jsonl"; }

  void scenario(const nlohmann::json& document) {
    write_file(dir() / "scenario.json", document.dump());
    platform::Environment::set_overlay("STANDIN_SCENARIO", (dir() / "scenario.json").string());
  }

  // Every record of one kind, in order.
  std::vector<nlohmann::json> records(const std::string& kind) const {
    std::vector<nlohmann::json> found;
    std::ifstream file(record_path());
    for (std::string line; std::getline(file, line);) {
      auto record = nlohmann::json::parse(line, nullptr, false);
      if (!record.is_discarded() && record.value("kind", "") == kind) found.push_back(record);
    }
    return found;
  }

  // A launch of the stand-in as a custom executable.
  provisioning::BackendLaunchSpec spec() const {
    provisioning::BackendLaunchSpec spec;
    spec.program = standin_backend();
    spec.args = {"--host", "127.0.0.1", "--port", "0"};
    spec.cwd = std::filesystem::path(spec.program).parent_path();
    spec.launch_source = "custom_env";
    return spec;
  }

 private:
  TempDir dir_;
};

}  // namespace morvane::test_support
