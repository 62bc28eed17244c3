// The host's rooms include in one direction: each room includes only rooms
// of the tiers below its own, and the files at host/'s root sit below every
// room. The room of test helpers is seen through: a file that includes a
// helper includes what the helper includes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace morvane {
namespace {

namespace fs = std::filesystem;

// From the bottom up; the rooms of one tier include none of each other.
const std::vector<std::vector<std::string>> kTiers = {
    {"json", "log", "platform", "text"},
    {"shell"},
    {"config"},
    {"provisioning"},
    {"backend"},
    {"app"},
};
// Files here are not judged on their own: `collect_faults` walks through them and charges what
// they reach to the file that includes them.
const std::string kHelpers = "test_support";
// Stands for the files directly in host/; `room_of` returns it for a path without a slash.
const std::string kRoot;

// Each file of host/ (its path there) with the quoted names it includes.
using Tree = std::map<std::string, std::vector<std::string>>;

// The room is the first directory of the path: "backend/output_pumps.cpp" is in "backend".
std::string room_of(const std::string& file) {
  const auto slash = file.find('/');
  return slash == std::string::npos ? kRoot : file.substr(0, slash);
}

std::string shown(const std::string& room) { return room == kRoot ? "the root of host/" : room + "/"; }

// The index in `kTiers`, counted from the bottom: "json" is 0 and "app" is 5. The root gets -1,
// below every tier, and a room missing from the list gets nothing, which `fault_of` reports.
std::optional<int> tier_of(const std::string& room) {
  if (room == kRoot) return -1;
  for (std::size_t tier = 0; tier < kTiers.size(); ++tier) {
    for (const auto& name : kTiers[tier]) {
      if (name == room) return static_cast<int>(tier);
    }
  }
  return std::nullopt;
}

// The file of host/ that `name` names from `from`, as the compiler looks:
// beside the includer first, then from host/; nothing for a file outside.
std::optional<std::string> resolve(const Tree& tree, const std::string& from, const std::string& name) {
  // For an includer at the root the parent path is empty, so both lookups try the same name.
  const std::string beside = (fs::path(from).parent_path() / name).generic_string();
  if (tree.contains(beside)) return beside;
  if (tree.contains(name)) return name;
  return std::nullopt;
}

// Judges a single include and returns the message, or nothing when it is allowed. `through` names
// the helper that led to `to` and is empty for a direct include.
std::optional<std::string> fault_of(const std::string& from, const std::string& to, const std::string& through) {
  const std::string a = room_of(from);
  const std::string b = room_of(to);
  const std::string edge = from + " includes " + to + (through.empty() ? "" : " through " + through) + ": ";
  const auto tier_a = tier_of(a);
  const auto tier_b = tier_of(b);
  // Unplaced rooms are reported before the exemptions below, so "gui/window.cpp" is a fault even
  // when it includes a file at the root. The two checks also make sure both optionals hold a tier
  // before they are compared.
  if (!tier_a) return edge + shown(a) + " has no place in the tiers";
  if (!tier_b) return edge + shown(b) + " has no place in the tiers";
  // The tier has to be strictly lower: "log" and "platform" are both 0, so neither may include the
  // other, while files of one room may.
  if (a == b || b == kRoot || *tier_b < *tier_a) return std::nullopt;
  return edge + shown(a) + " may not include " + shown(b);
}

// The faults of one file's includes, the helpers' own followed.
void collect_faults(const Tree& tree, const std::string& from, const std::string& file,
                    const std::string& through, std::set<std::string>& seen, std::vector<std::string>& faults) {
  // `file` is the file being read and `from` the one that is charged; they differ inside a helper.
  // Names resolve beside `file`, and `at` finds a helper because `resolve` returns only keys of
  // the tree.
  for (const auto& name : tree.at(file)) {
    const auto to = resolve(tree, file, name);
    if (!to) continue;
    if (room_of(*to) == kHelpers) {
      // `seen` ends helper cycles and keeps a helper reached twice from being reported twice. In a
      // chain of helpers the first one stays in `through`.
      if (seen.insert(*to).second) collect_faults(tree, from, *to, through.empty() ? *to : through, seen, faults);
    } else if (auto fault = fault_of(from, *to, through)) {
      faults.push_back(*fault);
    }
  }
}

std::vector<std::string> faults(const Tree& tree) {
  std::vector<std::string> found;
  for (const auto& [file, includes] : tree) {
    if (room_of(file) == kHelpers) continue;
    // Fresh for each file, so a helper's reach is judged again for every includer.
    std::set<std::string> seen;
    collect_faults(tree, file, file, "", seen, found);
  }
  return found;
}

// --- the host's own include graph ---
const fs::path kHostDir = MORVANE_HOST_SOURCE_DIR;

std::vector<std::string> quoted_includes(const fs::path& file) {
  // The anchor leaves out includes behind "//", and the quotes leave out those in angle brackets.
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> names;
  std::ifstream in(file);
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, match, include)) names.push_back(match[1].str());
  }
  return names;
}

Tree read_host_tree() {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(kHostDir)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".in")) continue;
    // Keys are relative paths with "/" on every platform, as `room_of` and `kTiers` expect.
    tree[fs::relative(entry.path(), kHostDir).generic_string()] = quoted_includes(entry.path());
  }
  return tree;
}

// Read once: every case starts from it.
const Tree& host_tree() {
  static const Tree tree = read_host_tree();
  return tree;
}

// Counts includes that lead to a file of host/; others resolve to nothing and add 0.
std::size_t edge_count(const Tree& tree) {
  std::size_t count = 0;
  for (const auto& [file, includes] : tree) {
    for (const auto& name : includes) count += resolve(tree, file, name).has_value();
  }
  return count;
}

// The host's tree with one more include.
std::vector<std::string> faults_with(const std::string& from, const std::string& name) {
  // A copy, so the shared tree stays as it was read; `tree[from]` adds the file when the tree
  // lacks it.
  Tree tree = host_tree();
  tree[from].push_back(name);
  return faults(tree);
}

struct Edge {
  std::string from;
  std::string to;
  // Printed only when a case fails.
  std::string why;
};

TEST(IncludeDirections, AreBrokenByAnIncludeUpwardsOrAcross) {
  const Edge edges[] = {
      {"backend/output_pumps.cpp", "app/run_desktop_app.h", "the backend including the app"},
      {"backend/start_backend.h", "app/command_dispatcher.h", "the start including the commands"},
      {"provisioning/code_payload_install_test.cpp", "backend/start_backend.h",
       "a test of provisioning including the backend"},
      {"provisioning/code_manifest.cpp", "backend/start_backend_reply.h", "provisioning including the backend"},
      {"json/parser_test.cpp", "provisioning/code_manifest.h", "the JSON readers including the manifests"},
      {"config/application_context.cpp", "provisioning/launch_spec.h", "the configuration including provisioning"},
      {"shell/gtk_app.cpp", "config/application_context.h", "the shell including the configuration"},
      {"platform/child_process_linux.cpp", "shell/app_handle.h", "the platform including the shell"},
      {"platform/environment.cpp", "text/utf8.h", "a room including another of its tier"},
      {"log/host_log.cpp", "platform/folders.h", "the log including the platform"},
      {"result.h", "text/utf8.h", "a file at host/'s root including a room"},
      {"platform/process_table_test.cpp", "test_support/standin.h",
       "a helper reaching provisioning for a test of the platform"},
      {"gui/window.cpp", "result.h", "a room that has no place in the tiers"},
  };
  for (const auto& edge : edges) {
    // Exactly one fault means the added include is caught and the host's own tree contributes
    // none.
    EXPECT_EQ(faults_with(edge.from, edge.to).size(), 1u) << edge.why << ": " << edge.from << " -> " << edge.to;
  }
}

TEST(IncludeDirections, LetARoomIncludeTheRoomsBelowIt) {
  const Edge edges[] = {
      {"app/command_bodies.cpp", "backend/start_backend.h", "the app including the backend"},
      {"app/run_desktop_app.cpp", "log/host_log.h", "the app including the log"},
      {"backend/output_pumps.cpp", "log/host_log.h", "the backend including the log"},
      {"backend/provisioned_start_test.cpp", "provisioning/on_demand_runtime.h",
       "a test of the start including provisioning"},
      {"provisioning/readers_fuzzer.cpp", "json/parser.h", "the manifests' fuzzer including the JSON readers"},
      {"provisioning/download_progress.cpp", "shell/app_handle.h", "provisioning including the shell"},
      {"config/embedded_asset_source.h", "shell/shell.h", "the configuration including the shell"},
      {"shell/download_rules.cpp", "platform/loopback_host.h", "the shell including the platform"},
      {"text/utf8.cpp", "result.h", "a room including a file at host/'s root"},
      {"backend/start_backend_test.cpp", "test_support/standin.h", "a helper reaching only rooms below"},
      {"provisioning/code_manifest_test.cpp", "distribution_server.h", "a header from outside host/"},
  };
  for (const auto& edge : edges) {
    EXPECT_EQ(faults_with(edge.from, edge.to), std::vector<std::string>{})
        << edge.why << ": " << edge.from << " -> " << edge.to;
  }
}

TEST(IncludeDirections, AreKeptByEveryFileOfTheHost) {
  const Tree& tree = host_tree();
  // A tree read from the wrong folder could be empty and show no faults, so the number of edges is
  // checked as well.
  EXPECT_GT(edge_count(tree), 400u);
  EXPECT_EQ(faults(tree), std::vector<std::string>{});
}

}  // namespace
}  // namespace morvane
