// Produced audio: GET and DELETE /outputs/{name}, and
// GET /download/{wav|mp3}?file=outputs/NAME, which answers the file as an
// attachment, encoded as MP3 when asked. Only plain names of the output
// folder are ever opened.
#include "generation_backend.h"

namespace standin {

namespace {

// Cuts at the last dot only: "temp_3.wav" gives "temp_3", "a.b.wav" gives "a.b", and a name
// without a dot comes back whole.
std::string stem(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Checks run in a fixed order: the path (400), the planned failure, the file's presence (404),
// then its conversion (422). The first that fails answers the request.
void download(GenerationBackend& backend, const httplib::Request& request, httplib::Response& response) {
  const std::string format = request.matches[1].str();
  const std::optional<std::string> name = OutputStore::name_of_path(request.get_param_value("file"));
  if (!name) {
    answer_json(response, {400, {{"detail", "Arquivo fora da pasta de saídas do backend."}}});
    return;
  }
  // Asked after the path check and before the read, so a planned failure wins over the 404 of a
  // missing file, while a refused path never reaches the plan.
  if (auto failure = backend.planned_download_failure()) {
    answer_json(response, *failure);
    return;
  }
  const std::optional<std::string> bytes = backend.outputs().read(*name);
  if (!bytes) {
    answer_json(response, {404, {{"detail", "Arquivo não encontrado."}}});
    return;
  }
  // A "wav" request sends the stored bytes unchanged, without parsing them. Only "mp3" needs the
  // samples.
  std::string body = *bytes;
  if (format == "mp3") {
    const std::optional<Samples> samples = wav_samples(*bytes);
    if (!samples) {
      answer_json(response, {422, {{"detail", "O arquivo não é um WAV que o backend saiba converter."}}});
      return;
    }
    body = mp3_file(*samples);
  }
  // The attachment takes the requested format as its extension: outputs/temp_1.wav asked as mp3 is
  // offered as "temp_1.mp3".
  response.set_header("Content-Disposition", "attachment; filename=\"" + stem(*name) + "." + format + "\"");
  response.set_content(body, format == "mp3" ? "audio/mpeg" : "audio/wav");
}

void add_routes(httplib::Server& server, const Standin& standin) {
  GenerationBackend& backend = GenerationBackend::of(standin);
  server.Get(R"(/outputs/([^/]+))", [&backend](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1].str();
    // read() refuses a name that is not plain by returning nothing, so here such a name gets the
    // same 404 as a missing file.
    const std::optional<std::string> bytes = backend.outputs().read(name);
    if (!bytes) {
      answer_json(response, {404, {{"detail", "Arquivo não encontrado."}}});
      return;
    }
    response.set_content(*bytes, name.ends_with(".mp3") ? "audio/mpeg" : "audio/wav");
  });
  server.Delete(R"(/outputs/([^/]+))", [&backend](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1].str();
    // remove() returns false both for a refused name and for a missing file. Checking the name
    // first is what lets the two answer 400 and 404.
    if (!OutputStore::plain_name(name)) {
      answer_json(response, {400, {{"detail", "Nome de arquivo inválido."}}});
      return;
    }
    answer_json(response, backend.outputs().remove(name) ? std::pair<int, Json>{200, {{"ok", true}}}
                                                         : std::pair<int, Json>{404, {{"detail", "Arquivo não encontrado."}}});
  });
  // The pattern admits just these two formats, which is why download() can treat whatever is not
  // "mp3" as WAV.
  server.Get(R"(/download/(wav|mp3))", [&backend](const httplib::Request& request, httplib::Response& response) {
    download(backend, request, response);
  });
}

}  // namespace

EndpointGroup output_endpoints() { return {{"download"}, add_routes}; }

}  // namespace standin
