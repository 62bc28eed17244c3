// GET /runtime/diagnostics: the scenario's issues and checks, or its
// failure status.
#include <set>

#include "standin.h"

namespace standin {

namespace {

Json default_checks() {
  return {{"ffmpeg", "ok"},
          {"model_profiles", {{"q8_native", "installed"}, {"f16_native", "available"}}},
          {"engine", "stand-in"}};
}

void add_routes(httplib::Server& server, const Standin& standin) {
  // Read once, when the routes are added: the handler keeps copies of the status and body, so
  // every request gets the same answer.
  const Json given = standin.scenario.extra.value("diagnostics", Json::object());
  if (!given.is_object()) exit_with_scenario_error("diagnostics must be an object");
  for (const auto& [key, value] : given.items()) {
    // A misspelt key is reported instead of leaving the defaults silently in place.
    if (!std::set<std::string>{"issues", "checks", "status"}.contains(key)) {
      exit_with_scenario_error("unknown key `" + key + "` in diagnostics");
    }
  }
  const int status = given.value("status", 200);
  // Given checks replace the default ones whole, without merging: {"ffmpeg": "x"} alone drops
  // "engine" and "model_profiles".
  const Json body = {{"issues", given.value("issues", Json::array())}, {"checks", given.value("checks", default_checks())}};
  server.Get("/runtime/diagnostics", [status, body](const httplib::Request&, httplib::Response& response) {
    answer_json(response, {status, status == 200 ? body : Json{{"detail", "Diagnostico indisponivel."}}});
  });
}

}  // namespace

EndpointGroup diagnostics_endpoints() { return {{"diagnostics"}, add_routes}; }

}  // namespace standin
