// The model profiles: GET /model/status, POST /model/select and
// POST /model/load, over the shared model state.
#include "model_backend.h"

namespace standin {

namespace {

void add_routes(httplib::Server& server, const Standin& standin) {
  ModelBackend& model = ModelBackend::of(standin);
  server.Get("/model/status", [&model](const httplib::Request&, httplib::Response& response) {
    answer_json(response, model.read_status());
  });
  server.Post("/model/select", [&model](const httplib::Request& request, httplib::Response& response) {
    answer_json(response, model.select(request.get_param_value("profile")));
  });
  server.Post("/model/load", [&model](const httplib::Request& request, httplib::Response& response) {
    answer_json(response, model.load(request.get_param_value("profile")));
  });
}

}  // namespace

EndpointGroup model_endpoints() { return {{"model"}, add_routes}; }

}  // namespace standin
