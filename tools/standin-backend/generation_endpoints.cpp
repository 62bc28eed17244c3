// POST /generate/cancel/{id}: the request to stop a generation; the record
// of requests is what tests read.
#include "standin.h"

namespace standin {

namespace {

void add_routes(httplib::Server& server, const Standin&) {
  server.Post(R"(/generate/cancel/([^/]+))", [](const httplib::Request& request, httplib::Response& response) {
    answer_json(response, {200, {{"ok", true}, {"generation_id", request.matches[1].str()}}});
  });
}

}  // namespace

EndpointGroup generation_endpoints() { return {{}, add_routes}; }

}  // namespace standin
