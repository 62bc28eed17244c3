// Narrations: GET and DELETE /generate/narration/{session_id}, and
// POST /generate/narration/{session_id}/segments/{index}, which speaks one
// segment again and reassembles the whole narration.
#include "generation_backend.h"
#include "request_fields.h"

namespace standin {

namespace {

// Takes the planned answer only once the body has parsed as a JSON object, so a malformed body
// gets its 400 without using up a plan. After that the plan decides between holding, refusing, and
// applying with or without a dropped connection.
void recreate(const Standin& standin, const httplib::Request& request, httplib::Response& response) {
  const std::optional<RequestFields> fields = json_fields(request.body);
  if (!fields) {
    answer_json(response, {400, {{"detail", "Corpo da requisição inválido."}}});
    return;
  }
  // Recording comes before the plan is taken, so a request that is then held, refused or dropped
  // still shows in the record.
  record_body(standin, request, *fields, request.body);
  GenerationBackend& backend = GenerationBackend::of(standin);
  const PlannedAnswer plan = backend.next_recreation_answer();
  // A true result ends the request here, before recreate_segment is called.
  if (backend.hold(request.get_header_value("x-morvane-generation-id"), plan)) {
    answer_json(response, {409, {{"detail", "Recriação cancelada."}}});
    return;
  }
  // drop_after_apply outranks the planned status: a plan with status 500 and drop_after_apply
  // still goes on to recreate the segment.
  if (plan.status != 200 && !plan.drop_after_apply) {
    response.status = plan.status;
    // A raw body goes out as it stands, labelled HTML. Without one the answer is JSON, and an
    // empty detail gives {} instead of a "detail" key.
    if (plan.raw_body) {
      response.set_content(*plan.raw_body, "text/html; charset=utf-8");
    } else {
      answer_json(response, {plan.status, plan.detail.empty() ? Json::object() : Json{{"detail", plan.detail}}});
    }
    return;
  }
  // The session id and the segment index are both handed over as the text matched in the path. A
  // missing "text" field arrives as an empty string.
  const auto answer = backend.recreate_segment(request.matches[1].str(), request.matches[2].str(), fields->text("text"));
  // The connection is dropped only after a recreation that succeeded. Another status from
  // recreate_segment is answered normally, even under a drop plan.
  if (plan.drop_after_apply && answer.first == 200) {
    // The status line and headers go out, then the connection ends.
    response.status = 200;
    // The headers promise 64 bytes, but the provider fails without writing one, so the client sees
    // a 200 whose body is cut short.
    response.set_content_provider(64, "application/json",
                                  [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    return;
  }
  answer_json(response, answer);
}

void add_routes(httplib::Server& server, const Standin& standin) {
  GenerationBackend& backend = GenerationBackend::of(standin);
  // The group [^/]+ stops at a slash, so this pattern can't match the longer /segments/ paths.
  server.Get(R"(/generate/narration/([^/]+))", [&backend](const httplib::Request& request, httplib::Response& response) {
    answer_json(response, backend.read_narration(request.matches[1].str()));
  });
  server.Delete(R"(/generate/narration/([^/]+))", [&backend](const httplib::Request& request, httplib::Response& response) {
    const bool removed = backend.delete_narration(request.matches[1].str());
    answer_json(response, removed ? std::pair<int, Json>{200, {{"ok", true}}}
                                  : std::pair<int, Json>{404, {{"detail", "Narração não encontrada."}}});
  });
  server.Post(R"(/generate/narration/([^/]+)/segments/([^/]+))",
              [&standin](const httplib::Request& request, httplib::Response& response) {
                recreate(standin, request, response);
              });
}

}  // namespace

EndpointGroup narration_endpoints() { return {{}, add_routes}; }

}  // namespace standin
