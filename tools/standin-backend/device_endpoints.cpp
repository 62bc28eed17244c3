// The compute device: GET /device, GET /gpus and POST /device/switch, which
// moves the loaded model to the chosen GPU (a reload the status reads show).
#include "model_backend.h"

namespace standin {

namespace {

void add_routes(httplib::Server& server, const Standin& standin) {
  ModelBackend& model = ModelBackend::of(standin);
  server.Get("/device", [&model](const httplib::Request&, httplib::Response& response) {
    answer_json(response, {200, model.device()});
  });
  server.Get("/gpus", [&model](const httplib::Request&, httplib::Response& response) {
    answer_json(response, {200, model.gpus()});
  });
  server.Post("/device/switch", [&model](const httplib::Request& request, httplib::Response& response) {
    answer_json(response, model.switch_device(request.get_param_value("target"), request.get_param_value("index")));
  });
}

}  // namespace

EndpointGroup device_endpoints() { return {{"device", "gpus"}, add_routes}; }

}  // namespace standin
