// Generation: POST /generate/preset and /generate/design (JSON),
// /generate/user-preset and /generate/clone (multipart forms), and
// POST /generate/cancel/{id}. Each request's fields are recorded in the
// order they came, then it is answered as the scenario plans: real speech
// of the text, one file or a narration of its sentences.
#include "generation_backend.h"
#include "request_fields.h"

namespace standin {

namespace {

// The id in this header goes to the backend's hold, while the cancel route takes its id from the
// path.
constexpr const char* kGenerationIdHeader = "x-morvane-generation-id";
constexpr const char* kSegmentsHeader = "x-morvane-narration-segments";

// A planned raw body wins over the detail and goes out as HTML, so a client expecting JSON errors
// meets one it cannot parse. Without either, the body is an empty object with no detail key.
void answer_planned_failure(httplib::Response& response, const PlannedAnswer& plan) {
  response.status = plan.status;
  if (plan.raw_body) {
    response.set_content(*plan.raw_body, "text/html; charset=utf-8");
  } else {
    answer_json(response, {plan.status, plan.detail.empty() ? Json::object() : Json{{"detail", plan.detail}}});
  }
}

// The checks run in a fixed order and the first that fails answers, so a request with several
// faults reports just one. The scenario's plan is taken after them, so a refused request does not
// use up a planned answer.
void generate(const Standin& standin, const httplib::Request& request, httplib::Response& response,
              const std::optional<RequestFields>& fields, const std::vector<std::string>& required) {
  if (!fields) {
    answer_json(response, {400, {{"detail", "Corpo da requisição inválido."}}});
    return;
  }
  for (const std::string& name : required) {
    const RequestField* field = fields->find(name);
    if (field == nullptr || (field->filename ? field->value.empty() : field->value.empty())) {
      answer_json(response, {400, {{"detail", "Campo obrigatório ausente: " + name + "."}}});
      return;
    }
  }
  if (const std::optional<std::string> refusal = reference_audio_refusal(*fields, false)) {
    answer_json(response, {400, {{"detail", *refusal}}});
    return;
  }
  const std::string text = fields->text("text");
  // A text of nothing but whitespace passes the required-field check above, so it is refused here.
  // An empty text gives npos as well.
  if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
    answer_json(response, {400, {{"detail", "O texto para geração está vazio."}}});
    return;
  }
  GenerationBackend& backend = GenerationBackend::of(standin);
  const PlannedAnswer plan = backend.next_generation_answer();
  // The hold comes before the status check, so a planned failure can also be held, and a cancelled
  // request answers 409 whatever its plan says.
  if (backend.hold(request.get_header_value(kGenerationIdHeader), plan)) {
    answer_json(response, {409, {{"detail", "Geração cancelada."}}});
    return;
  }
  if (plan.status != 200) {
    answer_planned_failure(response, plan);
    return;
  }
  SpeechRequest speech{text, fields->text("lang"), fields->number("speed", 1.0), fields->number("pitch_shift", 0.0)};
  // Only the exact value 1 asks for the narration of sentences; an absent header gives an empty
  // string and so one file.
  answer_json(response, {200, backend.generate(speech, request.get_header_value(kSegmentsHeader) == "1", plan)});
}

void json_route(httplib::Server& server, const Standin& standin, const std::string& path,
                std::vector<std::string> required) {
  server.Post(path, [&standin, required](const httplib::Request& request, httplib::Response& response) {
    const std::optional<RequestFields> fields = json_fields(request.body);
    if (fields) record_body(standin, request, *fields, request.body);
    generate(standin, request, response, fields, required);
  });
}

void form_route(httplib::Server& server, const Standin& standin, const std::string& path,
                std::vector<std::string> required) {
  // With a content reader the library does not fill request.body, so form_fields has to read the
  // form from the reader, and no raw text is there to record.
  server.Post(path, [&standin, required](const httplib::Request& request, httplib::Response& response,
                                         const httplib::ContentReader& reader) {
    const std::optional<RequestFields> fields = form_fields(request, reader);
    if (fields) record_body(standin, request, *fields, std::nullopt);
    generate(standin, request, response, fields, required);
  });
}

void add_routes(httplib::Server& server, const Standin& standin) {
  GenerationBackend& backend = GenerationBackend::of(standin);
  json_route(server, standin, "/generate/preset", {"text", "voice_name"});
  json_route(server, standin, "/generate/design", {"text"});
  form_route(server, standin, "/generate/user-preset", {"text", "preset_name"});
  form_route(server, standin, "/generate/clone", {"text", "ref_audio"});
  // The pattern takes one non-empty path segment as the id. The answer is 200 with that id
  // whatever cancel finds, so a client cannot learn from it whether a generation was running.
  server.Post(R"(/generate/cancel/([^/]+))", [&backend](const httplib::Request& request, httplib::Response& response) {
    backend.cancel(request.matches[1].str());
    answer_json(response, {200, {{"ok", true}, {"generation_id", request.matches[1].str()}}});
  });
}

}  // namespace

EndpointGroup generation_endpoints() { return {{"generation"}, add_routes}; }

}  // namespace standin
