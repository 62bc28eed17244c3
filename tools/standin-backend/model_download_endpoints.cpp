// Model downloads: POST /model/download (one profile, or several joined
// with ",") and GET /model/download/progress, each read of which moves the
// download one step on.
#include <sstream>

#include "model_backend.h"

namespace standin {

namespace {

std::vector<std::string> split_profiles(const std::string& text) {
  std::vector<std::string> ids;
  std::stringstream stream(text);
  for (std::string id; std::getline(stream, id, ',');) {
    if (!id.empty()) ids.push_back(id);
  }
  return ids;
}

void add_routes(httplib::Server& server, const Standin& standin) {
  ModelBackend& model = ModelBackend::of(standin);
  server.Post("/model/download", [&model](const httplib::Request& request, httplib::Response& response) {
    const std::string list = request.has_param("profiles") ? request.get_param_value("profiles")
                                                           : request.get_param_value("profile");
    answer_json(response, model.start_download(split_profiles(list), request.get_param_value("force") == "true"));
  });
  server.Get("/model/download/progress", [&model](const httplib::Request&, httplib::Response& response) {
    answer_json(response, model.read_download_progress());
  });
}

}  // namespace

EndpointGroup model_download_endpoints() { return {{}, add_routes}; }

}  // namespace standin
