// The backend's process contract: GET /health with the model's state and the
// runtime and code package contracts, echoed from the variables the host gave
// this process, and POST /runtime/cleanup-temp.
#include <charconv>
#include <fstream>
#include <iterator>
#include <thread>

#include "model_backend.h"

namespace standin {

namespace {

// An unset variable and one set to nothing both give an empty string.
std::string variable(const Standin& standin, const std::string& name) {
  auto it = standin.environment.find(name);
  return it == standin.environment.end() ? std::string() : it->second;
}

std::uint64_t number_variable(const Standin& standin, const std::string& name) {
  const std::string text = variable(standin, name);
  std::uint64_t value = 0;
  // The result is not checked, because value stays 0 when there are no leading digits or the
  // number is too large. Reading stops at the first other character, so "12abc" gives 12.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Json runtime_contract(const Standin& standin) {
  // An unset variable or invalid JSON parses to a discarded value without throwing. The next line
  // turns that, and JSON of another type, into an empty list.
  Json capabilities = Json::parse(variable(standin, "MORVANE_RUNTIME_DECLARED_CAPABILITIES"), nullptr, false);
  if (!capabilities.is_array()) capabilities = Json::array();
  return {{"protocol_version", 1},
          {"version", variable(standin, "MORVANE_RUNTIME_VERSION")},
          {"target", variable(standin, "MORVANE_RUNTIME_TARGET")},
          {"schema_version", number_variable(standin, "MORVANE_RUNTIME_MANIFEST_SCHEMA_VERSION")},
          {"launch_source", variable(standin, "MORVANE_RUNTIME_LAUNCH_SOURCE")},
          {"metadata_complete", true},
          {"declared_capabilities", capabilities}};
}

Json code_package(const Standin& standin) {
  return {{"version", variable(standin, "MORVANE_BACKEND_CODE_VERSION")},
          {"schema_version", number_variable(standin, "MORVANE_BACKEND_CODE_MANIFEST_SCHEMA_VERSION")},
          {"runtime_loader_api_version", 1},
          {"source", variable(standin, "MORVANE_BACKEND_CODE_SOURCE")},
          {"sha256", variable(standin, "MORVANE_BACKEND_CODE_SHA256")},
          {"metadata_complete", true}};
}

// Builds the body from the model's fields, the status and the contracts, then applies the
// scenario's patch. The result depends on that order, since later steps overwrite equal keys of
// earlier ones.
std::string health_body(const Standin& standin) {
  const HealthOverride& health = standin.scenario.health;
  // A body file replaces the whole answer: its bytes go out as they are, with no model fields,
  // contracts or patch, and they need not be valid JSON. A file that can't be opened gives an
  // empty body.
  if (health.body_file) {
    std::ifstream file(*health.body_file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  Json body = ModelBackend::of(standin).health_fields();
  body["status"] = "ok";
  body["runtime_package_contract"] = runtime_contract(standin);
  // Presence decides here, not content: a version variable set to an empty string still adds the
  // section, with "" as its version.
  if (standin.environment.contains("MORVANE_BACKEND_CODE_VERSION")) {
    body["backend_code_package"] = code_package(standin);
  }
  // Applied last so that it can change or remove whatever was built above: {"status": null}
  // deletes "status". The null test matters because merging a null patch would replace the entire
  // body with null.
  if (!health.merge_patch.is_null()) body.merge_patch(health.merge_patch);
  // Environment values may hold bytes that are not UTF-8. The replace handler substitutes them
  // where the default one would throw.
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void add_routes(httplib::Server& server, const Standin& standin) {
  server.Get("/health", [&standin](const httplib::Request&, httplib::Response& response) {
    // The wait comes before the body is built, so the answer shows the model's state after the
    // delay, not at arrival.
    std::this_thread::sleep_for(standin.scenario.health.delay);
    // The status is independent of the body: a scenario status of 503 still carries the full
    // health fields.
    response.status = standin.scenario.health.status;
    response.set_content(health_body(standin), "application/json");
  });
  server.Post("/runtime/cleanup-temp", [&standin](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(standin.scenario.cleanup_delay);
    response.set_content(R"({"ok":true})", "application/json");
  });
}

}  // namespace

EndpointGroup runtime_endpoints() { return {{}, add_routes}; }

}  // namespace standin
