// The transcription model: GET /transcription/model/status and
// POST /transcription/model/download. A download goes "queued", then
// "downloading" for `steps` status reads, "validating", "installing" and its
// end: "completed" and installed, "error", or "unvalidated" ("completed"
// without the model installed). Each status read is one step.
// POST /transcribe/reference-audio answers the scripted transcripts, once the
// model is installed, for a `ref_audio` that is a 24 kHz mono 16-bit WAV.
#include <deque>
#include <mutex>
#include <set>

#include "request_fields.h"
#include "speech.h"
#include "standin.h"

namespace standin {

namespace {

// The totals every status answer reports; body() works out the progress figures from them.
constexpr std::uint64_t kTotalBytes = 483183820;
constexpr int kFiles = 5;
constexpr const char* kDefaultTranscript = "Esta é a minha voz, gravada para a clonagem.";

// One answer of the reference transcription: a text, or a failure with a
// `detail` or a raw body.
struct Transcript {
  // Absent when the scenario gives no `text`, and the answer is then an empty object. A `text`
  // that is not a string, such as null, is answered as an empty string.
  std::optional<std::string> text;
  int status = 200;
  std::string detail;
  std::optional<std::string> raw_body;
};

Transcript transcript_from(const Json& given) {
  if (!given.is_object()) exit_with_scenario_error("each of transcription.transcripts must be an object");
  for (const auto& [key, value] : given.items()) {
    if (!std::set<std::string>{"text", "status", "detail", "raw_body"}.contains(key)) {
      exit_with_scenario_error("unknown key `" + key + "` in transcription.transcripts");
    }
  }
  Transcript transcript;
  if (given.contains("text")) transcript.text = given.at("text").is_string() ? given.at("text").get<std::string>() : "";
  transcript.status = given.value("status", 200);
  transcript.detail = given.value("detail", std::string());
  if (given.contains("raw_body")) transcript.raw_body = given.at("raw_body").get<std::string>();
  return transcript;
}

// The scripted model's state, shared by the three routes. The public methods take mutex_, since
// the server answers requests on several threads; busy(), advance() and body() expect it held and
// must not lock it again. Time plays no part: only a status read moves a download on.
class TranscriptionModel {
 public:
  explicit TranscriptionModel(const Json& given) {
    if (!given.is_object()) exit_with_scenario_error("transcription must be an object");
    for (const auto& [key, value] : given.items()) {
      if (!std::set<std::string>{"installed", "steps", "end", "error", "message", "status_http", "download_http",
                                "transcripts"}
               .contains(key)) {
        exit_with_scenario_error("unknown key `" + key + "` in transcription");
      }
    }
    installed_ = given.value("installed", false);
    status_ = installed_ ? "completed" : "idle";
    // At least 1, because body() divides by it.
    steps_ = std::max(1, given.value("steps", 3));
    end_ = given.value("end", std::string("completed"));
    error_text_ = given.value("error", std::string("URLError: <urlopen error [Errno 111] Connection refused>"));
    message_ = given.value("message", std::string("Downloading openai/whisper-small into cache_dir"));
    status_http_ = given.value("status_http", 200);
    download_http_ = given.value("download_http", 200);
    for (const Json& entry : given.value("transcripts", Json::array())) transcripts_.push_back(transcript_from(entry));
  }

  bool installed() {
    std::lock_guard lock(mutex_);
    return installed_;
  }

  // The next scripted answer; once they are used up, the default text.
  Transcript next_transcript() {
    std::lock_guard lock(mutex_);
    // Sets only the text; the status stays 200 and no raw body is given.
    if (transcripts_.empty()) return {kDefaultTranscript};
    Transcript next = transcripts_.front();
    transcripts_.pop_front();
    return next;
  }

  // Moves the download on before answering, so the first read after a download request no longer
  // shows "queued". A scripted failure status answers without advancing, and the download stays
  // where it was.
  std::pair<int, Json> read() {
    std::lock_guard lock(mutex_);
    if (status_http_ != 200) return {status_http_, {{"detail", nullptr}}};
    advance();
    return {200, body()};
  }

  // Starts a download only when the model is neither installed nor on its way; a repeated request
  // just reports the current state. After an "error" or unvalidated end it starts again from step
  // 0 with the old error cleared.
  std::pair<int, Json> download() {
    std::lock_guard lock(mutex_);
    if (download_http_ != 200) return {download_http_, {{"detail", "Falha ao iniciar o download do Whisper."}}};
    if (!installed_ && !busy()) {
      status_ = "queued";
      step_ = 0;
      error_.clear();
    }
    return {200, body()};
  }

 private:
  bool busy() const {
    return status_ == "queued" || status_ == "downloading" || status_ == "validating" || status_ == "installing";
  }

  // With steps_ 3, the reads after "queued" give "downloading" twice, then "validating",
  // "installing" and the end. With steps_ 1 the first read already gives "validating". In the
  // states "idle", "completed" and "error" nothing changes.
  void advance() {
    if (status_ == "queued" || status_ == "downloading") {
      step_ = std::min(step_ + 1, steps_);
      status_ = step_ < steps_ ? "downloading" : "validating";
    } else if (status_ == "validating") {
      status_ = "installing";
    } else if (status_ == "installing") {
      // Every end but "error" shows "completed", but only the end "completed" installs the model;
      // "unvalidated" thus finishes with `installed` false.
      status_ = end_ == "error" ? "error" : "completed";
      installed_ = end_ == "completed";
      if (end_ == "error") error_ = error_text_;
    }
  }

  Json body() const {
    // A "completed" download counts as fully received even when the model was not installed.
    const bool received_all = installed_ || status_ == "validating" || status_ == "installing" || status_ == "completed";
    // Divides before multiplying: with steps_ 3, step 1 gives 161061273 bytes and step 2 gives
    // 322122546.
    const std::uint64_t received = received_all ? kTotalBytes : kTotalBytes / steps_ * step_;
    // Rounds down: with steps_ 3, step 1 gives 1 file and step 2 gives 3.
    const int files = received_all ? kFiles : kFiles * step_ / steps_;
    // The scripted message shows only while "queued" or "downloading"; each other state puts its
    // own text over it.
    std::string message = message_;
    if (status_ == "idle") message = "";
    if (status_ == "validating") message = "Validating model files";
    if (status_ == "installing") message = "Installing model";
    if (status_ == "completed") message = installed_ ? "ready" : "downloaded";
    if (status_ == "error") message = "Transcription model download failed";
    return {{"status", status_},
            {"installed", installed_},
            {"downloaded_bytes", received},
            {"total_bytes", kTotalBytes},
            {"files_completed", files},
            {"files_total", kFiles},
            {"message", message},
            {"error", error_}};
  }

  std::mutex mutex_;
  bool installed_ = false;
  std::string status_;
  // Status reads counted since the download was queued, from 0 up to steps_.
  int step_ = 0;
  int steps_ = 3;
  std::string end_;
  // The scripted text, copied to error_ only when a download ends in "error"; until then the
  // reported error is empty.
  std::string error_text_;
  std::string error_;
  std::string message_;
  int status_http_ = 200;
  int download_http_ = 200;
  std::deque<Transcript> transcripts_;
};

// Checks in a fixed order: readable form, acceptable audio, installed model. Only a request that
// passes all three takes a transcript from the queue, so refused ones do not use up the script.
void transcribe(TranscriptionModel& model, const Standin& standin, const httplib::Request& request,
                httplib::Response& response, const httplib::ContentReader& reader) {
  const std::optional<RequestFields> fields = form_fields(request, reader);
  if (!fields) {
    answer_json(response, {400, {{"detail", "Corpo da requisição inválido."}}});
    return;
  }
  // Recorded before the checks below, so a refused request is recorded too.
  record_body(standin, request, *fields, std::nullopt);
  if (const std::optional<std::string> refusal = reference_audio_refusal(*fields, true)) {
    answer_json(response, {400, {{"detail", *refusal}}});
    return;
  }
  if (!model.installed()) {
    answer_json(response, {409, {{"detail", "Modelo de transcricao nao instalado."}}});
    return;
  }
  const Transcript answer = model.next_transcript();
  if (answer.status != 200) {
    response.status = answer.status;
    // On a failure the raw body wins over `detail`; with neither, the answer is an empty JSON
    // object.
    if (answer.raw_body) {
      response.set_content(*answer.raw_body, "text/html; charset=utf-8");
    } else {
      answer_json(response, {answer.status, answer.detail.empty() ? Json::object() : Json{{"detail", answer.detail}}});
    }
    return;
  }
  // A raw body on status 200 takes the place of the JSON, and `text` is then not used.
  if (answer.raw_body) {
    response.set_content(*answer.raw_body, "text/plain; charset=utf-8");
    return;
  }
  answer_json(response, {200, answer.text ? Json{{"text", *answer.text}} : Json::object()});
}

void add_routes(httplib::Server& server, const Standin& standin) {
  static TranscriptionModel model(standin.scenario.extra.value("transcription", Json::object()));
  server.Get("/transcription/model/status", [](const httplib::Request&, httplib::Response& response) {
    answer_json(response, model.read());
  });
  server.Post("/transcription/model/download", [](const httplib::Request&, httplib::Response& response) {
    answer_json(response, model.download());
  });
  // Holds `standin` by reference, so it must live as long as the server handles requests.
  server.Post("/transcribe/reference-audio", [&standin](const httplib::Request& request, httplib::Response& response,
                                                        const httplib::ContentReader& reader) {
    transcribe(model, standin, request, response, reader);
  });
}

}  // namespace

// Names the scenario key this group owns; parse_scenario treats a key no group names as an error.
EndpointGroup transcription_endpoints() { return {{"transcription"}, add_routes}; }

}  // namespace standin
