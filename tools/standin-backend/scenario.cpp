/*
 * Reads the scenario file into a Scenario and rejects what it does not understand, so that a
 * mistyped key stops the run instead of being ignored. load_scenario() reads and parses the file,
 * and parse_scenario() converts the keys it owns through the small parsers above it. Keys that
 * belong to endpoint groups are passed on unparsed in `extra`. Problems surface as
 * std::runtime_error, whose text exit_with_scenario_error() can print after the word "scenario".
 */
#include "scenario.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>

namespace standin {

namespace {

// Names the place in its message, as in "unknown key `delay` in health". It runs before a parser
// reads its values, so a misspelt optional key can't quietly fall back to a default.
void only_keys(const Json& object, const std::set<std::string>& allowed, const std::string& where) {
  if (!object.is_object()) throw std::runtime_error(where + " must be an object");
  for (const auto& [key, value] : object.items()) {
    if (!allowed.contains(key)) throw std::runtime_error("unknown key `" + key + "` in " + where);
  }
}

StartupStep parse_step(const Json& step) {
  using Kind = StartupStep::Kind;
  // Besides "times", each allowed key is an action. The chain below takes the first one present,
  // in its own order and not the file's: a step with both "stdout" and "exit" is parsed as Stdout.
  only_keys(step, {"stdout", "stderr", "stdout_file", "stderr_file", "ready", "sleep_ms", "exit",
                   "spawn_grandchild", "spawn_worker", "times"},
            "a startup step");
  StartupStep parsed;
  parsed.times = step.value("times", 1);
  if (step.contains("stdout")) {
    parsed.kind = Kind::Stdout;
    parsed.text = step.at("stdout").get<std::string>();
  } else if (step.contains("stderr")) {
    parsed.kind = Kind::Stderr;
    parsed.text = step.at("stderr").get<std::string>();
  } else if (step.contains("stdout_file")) {
    parsed.kind = Kind::StdoutFile;
    parsed.text = step.at("stdout_file").get<std::string>();
  } else if (step.contains("stderr_file")) {
    parsed.kind = Kind::StderrFile;
    parsed.text = step.at("stderr_file").get<std::string>();
  } else if (step.contains("ready")) {
    // Only the key's presence counts; its value is not read. The same holds for "spawn_worker".
    parsed.kind = Kind::Ready;
  } else if (step.contains("sleep_ms")) {
    parsed.kind = Kind::Sleep;
    parsed.number = step.at("sleep_ms").get<int>();
  } else if (step.contains("exit")) {
    parsed.kind = Kind::Exit;
    parsed.number = step.at("exit").get<int>();
  } else if (step.contains("spawn_grandchild")) {
    parsed.kind = Kind::SpawnGrandchild;
    parsed.text = step.at("spawn_grandchild").get<std::string>();
    // The text is checked here, while the scenario is read, so a misspelt group is reported before
    // a step runs.
    if (parsed.text != "same_group" && parsed.text != "own_group" && parsed.text != "own_session") {
      throw std::runtime_error("spawn_grandchild must be \"same_group\", \"own_group\" or \"own_session\"");
    }
  } else if (step.contains("spawn_worker")) {
    parsed.kind = Kind::SpawnWorker;
  } else {
    // Reached by an empty step or one that holds only "times".
    throw std::runtime_error("a startup step names no action");
  }
  return parsed;
}

HealthOverride parse_health(const Json& health) {
  only_keys(health, {"delay_ms", "status", "body_file", "merge_patch"}, "health");
  HealthOverride parsed;
  parsed.delay = std::chrono::milliseconds(health.value("delay_ms", 0));
  parsed.status = health.value("status", 200);
  if (health.contains("body_file")) parsed.body_file = health.at("body_file").get<std::string>();
  // The default is a JSON null, which stands for "no patch" and which health_body() tests for.
  parsed.merge_patch = health.value("merge_patch", Json());
  return parsed;
}

FailingStarts parse_failing_starts(const Json& failing) {
  only_keys(failing, {"count", "counter_file", "exit_code", "stderr"}, "fail_first_starts");
  FailingStarts parsed;
  // count and counter_file have no default: at() throws when either is missing. The exit code and
  // the line for stderr may be left out.
  parsed.count = failing.at("count").get<int>();
  parsed.counter_file = failing.at("counter_file").get<std::string>();
  parsed.exit_code = failing.value("exit_code", 1);
  parsed.stderr_line = failing.value("stderr", std::string());
  return parsed;
}

// Must list each key that parse_scenario() reads itself. One left out would be parsed and then
// rejected as unknown, or copied to `extra` if a group uses the same name.
const std::set<std::string> kOwnKeys{"startup",         "fail_first_starts", "ignore_sigterm",
                                     "cleanup_delay_ms", "health",            "allow_origins"};

}  // namespace

Scenario parse_scenario(const Json& document, const std::set<std::string>& group_keys) {
  if (!document.is_object()) throw std::runtime_error("the scenario must be a JSON object");
  Scenario scenario;
  try {
    if (document.contains("startup")) {
      // A given "startup" replaces the steps a new Scenario starts with, and does not add to them.
      // An empty array therefore leaves no steps, while leaving the key out keeps the initial
      // ones.
      scenario.startup.clear();
      for (const auto& step : document.at("startup")) scenario.startup.push_back(parse_step(step));
    }
    if (document.contains("fail_first_starts")) {
      scenario.fail_first_starts = parse_failing_starts(document.at("fail_first_starts"));
    }
    scenario.ignore_sigterm = document.value("ignore_sigterm", false);
    scenario.cleanup_delay = std::chrono::milliseconds(document.value("cleanup_delay_ms", 0));
    if (document.contains("health")) scenario.health = parse_health(document.at("health"));
    scenario.allow_origins = document.value("allow_origins", std::vector<std::string>());
  } catch (const Json::exception& error) {
    // Missing keys and wrong types raise the JSON library's own exception. Rethrowing it leaves
    // callers one type to catch; the runtime_errors thrown by the parsers pass through this
    // handler untouched.
    throw std::runtime_error(error.what());
  }
  // Each key must be owned by this parser or by a group, so "helth" fails here. Group values are
  // copied as raw JSON, and checking their content is left to whoever reads them.
  for (const auto& [key, value] : document.items()) {
    if (kOwnKeys.contains(key)) continue;
    if (!group_keys.contains(key)) throw std::runtime_error("unknown key `" + key + "`");
    scenario.extra[key] = value;
  }
  return scenario;
}

Scenario load_scenario(const std::string& path, const std::set<std::string>& group_keys) {
  std::ifstream file(path, std::ios::binary);
  // The messages here have no subject because they are meant to follow "scenario ", as in
  // "scenario cannot be read".
  if (!file) throw std::runtime_error("cannot be read");
  Json document = Json::parse(file, nullptr, false);
  // Parsing without exceptions marks bad input as discarded. Testing for it here gives a clearer
  // message than the "must be a JSON object" that parse_scenario() would raise.
  if (document.is_discarded()) throw std::runtime_error("is not valid JSON");
  return parse_scenario(document, group_keys);
}

void exit_with_scenario_error(const std::string& reason) {
  std::fprintf(stderr, "morvane-backend (stand-in): scenario %s\n", reason.c_str());
  // Does not return: the process ends with status 2.
  std::exit(2);
}

}  // namespace standin
