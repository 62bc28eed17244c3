// Packaged voices, saved voices and their previews: GET /voices,
// GET /presets, POST /presets (a clone template, multipart),
// POST /presets/voice-design (a designed voice, JSON), DELETE /presets/{name},
// GET /voice-previews/{file}, GET /user-voice-previews/{file} and
// GET /pitch-preview?file=&pitch_shift=. Previews are spoken into the data
// folder the first time they are asked for; a request names files only inside
// the folder of its kind. A saved voice takes its own copy of the audio it
// names, and a refused save leaves nothing behind. With a kept data folder
// the saved voices are in it too, so a restart finds them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <variant>

#include "list_answer.h"
#include "output_store.h"
#include "request_fields.h"
#include "speech.h"
#include "standin.h"
#include "stored_files.h"

namespace standin {

namespace {

namespace fs = std::filesystem;

// Matched against the part of a voice name before its first space, so entries are single first
// names spelled with the exact capitals and accents. A name missing here makes `espeak_voice` pick
// the masculine voice.
const std::set<std::string> kFemaleFirstNames = {"Ana",     "Beatriz",  "Fernanda", "Helena",   "Isabela",
                                                 "Juliana", "Larissa",  "Leticia",  "Mariana",  "Patricia",
                                                 "Priscila", "Renata",  "Sofia",    "Xana"};

Json default_voices() {
  return {"Ana Clara", "Bruno", "Helena", "Carlos Eduardo", "Sofia", "Rafael", "Beatriz", "Tiago"};
}

Json default_presets() {
  return Json::array(
      {{{"name", "Narrador Sereno"},
        {"description", "Voz clonada de uma gravação de estúdio, calma e próxima."},
        {"preview_file", "Narrador Sereno-MV.wav"},
        {"source", "clone"}},
       {{"name", "Locutora Brilhante"},
        {"description", "Voz feminina jovem adulta, brilhante e comercial, em português."},
        {"preview_file", "Locutora Brilhante-MV.wav"},
        {"source", "voice_design"},
        {"voice_design",
         {{"language", "portuguese"},
          {"language_code", "pt"},
          {"language_label", "Português (pt)"},
          {"attributes",
           {{"gender", "feminine"}, {"age", "young_adult"}, {"tone", "bright"}, {"energy", "dynamic"},
            {"texture", "airy"}, {"delivery", "commercial"}}},
          {"phrase_template", "Olá! Sou {voice_name}. Será um prazer narrar seus vídeos e criativos."},
          {"phrase_source", "manual_top20"},
          {"model_profile", "q8_native"}}}}});
}

// Counted in characters by `code_points`, not in bytes. The two limits are also written out in the
// refusal messages below, so change both together.
constexpr std::size_t kMaxNameLength = 80;
constexpr std::size_t kMaxDescriptionLength = 300;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "ação" takes
// 6 bytes but counts as 4, so accented names get the full limit.
std::size_t code_points(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char byte : text) count += (byte & 0xC0) != 0x80;
  return count;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  // Text made of whitespace alone has no first character to keep; without this return, `substr`
  // would be called with `npos` and throw.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// Why a saved voice's name or description is refused, or nothing.
std::optional<std::string> refused_name(const std::string& name) {
  if (name.empty()) return "O nome da voz e obrigatorio.";
  if (code_points(name) > kMaxNameLength) return "O nome da voz deve ter no maximo 80 caracteres.";
  // The name becomes part of a file name in `store`, hence the ban on both slashes. The bytes are
  // read as unsigned because UTF-8 bytes from 0x80 up would be negative as signed chars, pass the
  // `< 0x20` test and get accented names refused.
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return "O nome da voz nao pode conter barras nem caracteres de controle.";
  }
  return std::nullopt;
}

std::optional<std::string> refused_description(const std::string& description) {
  if (code_points(description) > kMaxDescriptionLength) return "A descricao deve ter no maximo 300 caracteres.";
  return std::nullopt;
}

bool is_wav(const std::string& bytes) {
  // The size is tested first so that both comparisons stay inside the string. This looks at the
  // container marks alone; the sample format is not checked until `wav_samples` decodes the audio
  // for a pitch shift.
  return bytes.size() >= 44 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0;
}

// A missing key and a value that is not a string both read as "", so callers need no type checks
// of their own and a number sent as a name ends up refused as empty.
std::string text_of(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : "";
}

// An espeak-ng voice of the name's gender.
std::string espeak_voice(const std::string& name) {
  // With no space in the name, `find` gives `npos` and the whole name is taken. "Ana Clara" gives
  // "Ana" and the feminine voice; "Carlos Eduardo" gives "Carlos" and the masculine one.
  const std::string first = name.substr(0, name.find(' '));
  return kFemaleFirstNames.contains(first) ? "pt-br+f3" : "pt-br+m3";
}

// Nothing when no data folder is kept. `restored_presets` then starts from the given list and
// `keep` succeeds without writing, so saved voices last as long as the process.
std::optional<fs::path> saved_voices_file() {
  if (auto kept = kept_data_folder()) return *kept / "saved-voices.json";
  return std::nullopt;
}

// The saved voices as the last run left them, else `given`. A list that
// cannot be read ends the stand-in, rather than being written over.
Json restored_presets(const std::optional<fs::path>& file, Json given) {
  std::error_code error;
  if (!file || !fs::exists(*file, error)) return given;
  const auto text = read_whole_file(*file);
  // With exceptions turned off, broken JSON parses to a discarded value, and an unreadable file
  // becomes null. Neither is an array, so both end in the exit below along with valid JSON of
  // another type.
  Json list = text ? Json::parse(*text, nullptr, false) : Json();
  if (!list.is_array()) {
    std::fprintf(stderr, "morvane-backend (stand-in): saved voices '%s' are not a JSON list\n", file->c_str());
    std::exit(2);
  }
  return list;
}

class VoiceLibrary {
 public:
  // Members are initialized in the order they are declared, not the order written here.
  // `saved_file_` must stay declared before `presets_`, whose initial value is read through it.
  VoiceLibrary(const Json& voices, const Json& presets)
      : voices_(voices.value("names", default_voices())),
        voices_answer_(ListAnswer::read(voices)),
        saved_file_(saved_voices_file()),
        presets_(restored_presets(saved_file_, presets.value("list", default_presets()))),
        presets_answer_(ListAnswer::read(presets)),
        delete_status_(presets.value("delete_status", 200)) {}

  void list_voices(httplib::Response& response) {
    std::lock_guard lock(mutex_);
    voices_answer_.send(response, "voices", voices_);
  }

  void list_presets(httplib::Response& response) {
    std::lock_guard lock(mutex_);
    presets_answer_.send(response, "presets", presets_);
  }

  // Removes the first entry with this name. The shortened list is built as a copy and written out
  // before the audio is deleted and the served list replaced, so a failed write leaves both the
  // voice and its preview in place.
  void delete_preset(const std::string& name, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    // Any configured status other than 200 is answered before the name is looked up, and the list
    // stays as it was.
    if (delete_status_ != 200) return answer_detail(response, delete_status_, "Falha ao remover a voz salva.");
    if (!presets_.is_array()) return answer_detail(response, 404, "Voz salva nao encontrada.");
    for (std::size_t at = 0; at < presets_.size(); ++at) {
      if (!presets_[at].is_object() || presets_[at].value("name", Json()) != name) continue;
      Json kept = presets_;
      kept.erase(at);
      if (!keep(kept)) return answer_detail(response, 500, "Falha ao gravar as vozes salvas.");
      // Read from `presets_`, which still holds the entry at this index; `kept` has already lost
      // it. An entry without a preview, or whose path is refused, is still deleted from the list.
      if (const Json file = presets_[at].value("preview_file", Json()); file.is_string()) {
        if (auto path = resolve_under(user_folder(), file.get<std::string>()); std::holds_alternative<fs::path>(path)) {
          std::error_code error;
          // The error code overload does not throw, and its result is ignored: a preview may not
          // exist yet, since it is spoken on first request.
          fs::remove(std::get<fs::path>(path), error);
        }
      }
      presets_ = std::move(kept);
      return answer_json(response, {200, {{"ok", true}, {"deleted", name}}});
    }
    answer_detail(response, 404, "Voz salva nao encontrada.");
  }

  // Checks everything it can before calling `store`, which alone changes the list. The reference
  // audio must come as a file part and look like a WAV, but its bytes are not put in the preset;
  // the audio that gets copied is the one named by `preview_path`.
  void save_clone(const RequestFields& fields, httplib::Response& response) {
    const std::string name = trimmed(fields.text("name"));
    const std::string description = trimmed(fields.text("description"));
    if (auto refused = refused_name(name)) return answer_detail(response, 400, *refused);
    if (auto refused = refused_description(description)) return answer_detail(response, 400, *refused);
    const RequestField* audio = fields.find("ref_audio");
    if (audio == nullptr || !audio->filename) return answer_detail(response, 400, "Campo obrigatório ausente: ref_audio.");
    if (!is_wav(audio->value)) return answer_detail(response, 400, "O audio de referencia nao e um WAV.");
    Json preset = {{"name", name}, {"description", description}, {"source", "clone"}};
    if (const std::string text = trimmed(fields.text("ref_text")); !text.empty()) preset["ref_text"] = text;
    std::optional<std::string> preview;
    // The field is optional. Without it `preview` stays empty and the preset is saved with no
    // `preview_file`.
    if (const RequestField* path = fields.find("preview_path")) {
      const auto output = OutputStore::name_of_path(path->value);
      if (!output) return answer_detail(response, 400, "preview_path deve ser um arquivo de outputs.");
      preview = OutputStore::instance().read(*output);
      if (!preview) return answer_detail(response, 404, "Audio de teste nao encontrado.");
    }
    store(std::move(preset), preview, false, response);
  }

  // The name is trimmed but the description is kept as sent. Other missing text fields are stored
  // as "" and missing attributes as an empty object, so a designed preset has the same keys
  // whatever the request left out.
  void save_design(const std::string& body_text, httplib::Response& response) {
    const Json body = Json::parse(body_text, nullptr, false);
    if (!body.is_object()) return answer_detail(response, 400, "Corpo da requisição inválido.");
    const std::string name = trimmed(text_of(body, "name"));
    const std::string description = text_of(body, "description");
    if (auto refused = refused_name(name)) return answer_detail(response, 400, *refused);
    if (auto refused = refused_description(description)) return answer_detail(response, 400, *refused);
    // The audio is read fully into memory before `store` runs. That lets a reopened voice name its
    // own preview as the source, because the bytes are already held when the file is written
    // again.
    const auto audio = generated_audio(text_of(body, "generated_file"));
    if (const auto* refused = std::get_if<Refusal>(&audio)) return answer_detail(response, refused->status, refused->detail);
    Json design = Json::object();
    for (const char* key : {"language", "language_code", "language_label", "phrase_template", "phrase_source", "model_profile"}) {
      design[key] = text_of(body, key);
    }
    const auto attributes = body.find("attributes");
    design["attributes"] = attributes != body.end() && attributes->is_object() ? *attributes : Json::object();
    Json preset = {{"name", name},
                   {"description", description},
                   {"source", "voice_design"},
                   {"ref_text", text_of(body, "ref_text")},
                   {"voice_design", design}};
    store(std::move(preset), std::get<std::string>(audio), true, response);
  }

  void packaged_preview(const std::string& file, httplib::Response& response) {
    serve(packaged_folder(), file, packaged_speech(file), response, 0);
  }

  void saved_preview(const std::string& file, httplib::Response& response) {
    serve(user_folder(), file, saved_speech(file), response, 0);
  }

  // A shift of 0 goes through the same path and returns the preview's bytes unchanged.
  void pitch_preview(const httplib::Request& request, httplib::Response& response) {
    const std::string pitch_text = request.get_param_value("pitch_shift");
    char* end = nullptr;
    const double pitch = std::strtod(pitch_text.c_str(), &end);
    // Each test covers a different input. An empty string parses as 0 with nothing left over, so
    // it needs its own check; "2.5x" stops at the "x"; "nan" parses, yet would pass the range test
    // because comparisons with NaN are false. Both -6 and 6 are accepted.
    if (pitch_text.empty() || *end != '\0' || !std::isfinite(pitch) || std::abs(pitch) > 6) {
      return answer_detail(response, 400, "pitch_shift deve ser um numero entre -6 e 6.");
    }
    const std::string file = request.get_param_value("file");
    serve(packaged_folder(), file, packaged_speech(file), response, pitch);
  }

 private:
  // What to say and the espeak-ng voice to say it with. It is a copy taken under `mutex_`, so
  // `serve` can speak it after that lock is released.
  struct Speech {
    std::string text;
    std::string voice;
  };

  // An HTTP status and message handed back to `save_design`, since the static helper that makes it
  // has no response to write to.
  struct Refusal {
    int status;
    std::string detail;
  };

  // A produced file ("outputs/temp_...") or a saved voice's preview
  // (reopened and saved again).
  static std::variant<std::string, Refusal> generated_audio(const std::string& path) {
    std::optional<std::string> bytes;
    if (const auto output = OutputStore::name_of_path(path)) {
      bytes = OutputStore::instance().read(*output);
    } else {
      const std::string prefix = "user-voice-previews/";
      // Drops leading slashes, so "/user-voice-previews/Ana-MV.wav" and the form without the slash
      // both lead to "Ana-MV.wav" in the user folder. For an empty path or one made of slashes,
      // `find_first_not_of` gives `npos`; the `min` turns that into the length, leaving "" to be
      // refused by the prefix test.
      const std::string relative = path.substr(std::min(path.find_first_not_of('/'), path.size()));
      if (relative.rfind(prefix, 0) != 0) return Refusal{400, "generated_file deve ser um arquivo gerado."};
      const auto resolved = resolve_under(user_folder(), relative.substr(prefix.size()));
      if (const auto* refused = std::get_if<PathRefused>(&resolved)) return Refusal{400, refused->detail};
      bytes = read_whole_file(std::get<fs::path>(resolved));
    }
    if (!bytes) return Refusal{404, "Audio gerado nao encontrado."};
    return *bytes;
  }

  // Adds the preset with its own copy of the preview. A name that is taken
  // is refused, except a designed voice saved again over itself.
  void store(Json preset, const std::optional<std::string>& preview, bool replaces_design, httplib::Response& response) {
    // Held to the end, so the check for a taken name and the change to the list are one step; two
    // simultaneous saves of the same name cannot both be added.
    std::lock_guard lock(mutex_);
    if (!presets_.is_array()) presets_ = Json::array();
    const std::string name = preset["name"].get<std::string>();
    const auto existing = std::find_if(presets_.begin(), presets_.end(), [&](const Json& entry) {
      return entry.is_object() && entry.value("name", Json()) == name;
    });
    // A designed voice may replace a designed voice. A clone with a taken name gets 409 whatever
    // the existing entry is, and so does a designed voice named like a clone. Names are compared
    // exactly, capitals included.
    if (existing != presets_.end() && !(replaces_design && existing->value("source", Json()) == "voice_design")) {
      return answer_detail(response, 409, "Ja existe uma voz salva com este nome.");
    }
    if (preview) {
      const std::string file = name + "-MV.wav";
      const auto resolved = resolve_under(user_folder(), file);
      if (const auto* refused = std::get_if<PathRefused>(&resolved)) return answer_detail(response, 400, refused->detail);
      // Taken while `mutex_` is held, so the lock order is `mutex_`, then `speaking_`. Code that
      // already holds `speaking_` must not ask for `mutex_`, or the two could deadlock.
      std::lock_guard speaking(speaking_);
      if (!write_whole_file(std::get<fs::path>(resolved), *preview)) {
        return answer_detail(response, 500, "Falha ao gravar a previa da voz.");
      }
      // Set once the audio is on disk, and stored as a bare file name, relative to the user
      // folder. `saved_speech` and `delete_preset` look it up in that form.
      preset["preview_file"] = file;
    }
    Json kept = presets_;
    if (existing != presets_.end()) {
      // `existing` points into `presets_`, not into the copy, so its position is carried over as
      // an index. A replaced voice keeps its place in the list; a new one goes to the end.
      kept[static_cast<std::size_t>(existing - presets_.begin())] = std::move(preset);
    } else {
      kept.push_back(std::move(preset));
    }
    if (!keep(kept)) return answer_detail(response, 500, "Falha ao gravar as vozes salvas.");
    presets_ = std::move(kept);
    answer_json(response, {200, {{"ok", true}, {"name", name}}});
  }

  // The list written where a restart reads it, before it is the one served.
  bool keep(const Json& list) const {
    // With no file to write, this counts as success. The `replace` handler writes invalid UTF-8 as
    // the replacement character; the default handler would throw on text a client sent in another
    // encoding.
    return !saved_file_ || write_whole_file(*saved_file_, list.dump(2, ' ', false, Json::error_handler_t::replace));
  }

  static fs::path packaged_folder() { return data_folder().path() / "voice-previews"; }
  static fs::path user_folder() { return data_folder().path() / "user-voice-previews"; }

  // Matches a request such as "Bruno.wav" against the voice list. No match does not mean a 404 by
  // itself: `serve` still looks for the file on disk.
  std::optional<Speech> packaged_speech(const std::string& file) {
    // Released on return, before `serve` takes `speaking_`, so slow speech does not hold up the
    // list routes.
    std::lock_guard lock(mutex_);
    if (!voices_.is_array()) return std::nullopt;
    for (const Json& name : voices_) {
      if (name.is_string() && name.get<std::string>() + ".wav" == file) {
        return Speech{"Olá, eu sou " + name.get<std::string>() + ". Esta é uma amostra da minha voz.",
                      espeak_voice(name.get<std::string>())};
      }
    }
    return std::nullopt;
  }

  std::optional<Speech> saved_speech(const std::string& file) {
    std::lock_guard lock(mutex_);
    if (!presets_.is_array()) return std::nullopt;
    for (const Json& preset : presets_) {
      // Looks up by the stored `preview_file`, not by a name rebuilt from the voice. Comparing as
      // JSON means a missing or non-text value is simply unequal and the entry is skipped.
      if (!preset.is_object() || preset.value("preview_file", Json()) != file) continue;
      const Json name = preset.value("name", Json());
      const std::string text = name.is_string() ? name.get<std::string>() : "Minha voz";
      return Speech{"Olá, eu sou " + text + ", uma das suas vozes salvas.", espeak_voice(text)};
    }
    return std::nullopt;
  }

  // A file of the folder, spoken first when it is a known preview not yet
  // on disk; pitched when asked to.
  void serve(const fs::path& folder, const std::string& file, const std::optional<Speech>& speech,
             httplib::Response& response, double pitch) {
    const auto resolved = resolve_under(folder, file);
    if (const auto* refused = std::get_if<PathRefused>(&resolved)) return answer_detail(response, 400, refused->detail);
    const fs::path& path = std::get<fs::path>(resolved);
    std::optional<std::string> bytes;
    {
      // Covers reading, speaking and writing together. A second request for the same new preview
      // waits, then finds the file instead of speaking it again or reading it half written.
      std::lock_guard lock(speaking_);
      bytes = read_whole_file(path);
      if (!bytes && speech) {
        bytes = wav_file(speak({speech->text, speech->voice}));
        // The answer is sent from the bytes in memory, so it does not depend on this write.
        // Without the file, the next request speaks the preview again.
        write_whole_file(path, *bytes);
      }
    }
    if (!bytes) return answer_detail(response, 404, "Previa de voz nao encontrada.");
    // The shift works on the bytes in memory after the lock is released, so the file on disk keeps
    // its original pitch. The sample format matters here alone; at pitch 0 the file is sent as it
    // is.
    if (pitch != 0) {
      const auto samples = wav_samples(*bytes);
      if (!samples) return answer_detail(response, 422, "A previa nao e um WAV PCM de 16 bits a 24 kHz.");
      bytes = wav_file(shift_pitch(*samples, pitch));
    }
    response.set_content(*bytes, "audio/wav");
  }

  // Guards the voice and preset lists.
  std::mutex mutex_;
  // Guards preview files while `serve` reads or creates them and `store` writes them. It is
  // separate from `mutex_` because speaking can take long.
  std::mutex speaking_;
  Json voices_;
  ListAnswer voices_answer_;
  std::optional<fs::path> saved_file_;
  Json presets_;
  ListAnswer presets_answer_;
  int delete_status_;
};

void add_routes(httplib::Server& server, const Standin& standin) {
  const Json voices = checked_group(standin.scenario.extra.value("voices", Json::object()), "voices", {"names", "status", "raw_body"});
  const Json presets = checked_group(standin.scenario.extra.value("presets", Json::object()), "presets",
                                     {"list", "status", "raw_body", "delete_status"});
  // Static, so it outlives this call and the handlers can use it without capturing it. It is built
  // on the first call; a later call in the same process would keep the first library and its
  // settings.
  static VoiceLibrary library(voices, presets);
  server.Get("/voices", [](const httplib::Request&, httplib::Response& response) { library.list_voices(response); });
  server.Get("/presets", [](const httplib::Request&, httplib::Response& response) { library.list_presets(response); });
  // `standin` is captured by reference here and in the voice design route, so it must live as long
  // as the server handles requests.
  server.Post("/presets", [&standin](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& reader) {
    const std::optional<RequestFields> fields = form_fields(request, reader);
    if (!fields) return answer_detail(response, 400, "Corpo da requisição inválido.");
    // Recorded before `save_clone` checks the fields, so refused saves are recorded too.
    record_body(standin, request, *fields, std::nullopt);
    library.save_clone(*fields, response);
  });
  server.Post("/presets/voice-design", [&standin](const httplib::Request& request, httplib::Response& response) {
    // A body that `json_fields` cannot read is not recorded, but it still goes to `save_design`,
    // which parses the raw text itself and gives the 400 answer.
    if (const auto fields = json_fields(request.body)) record_body(standin, request, *fields, request.body);
    library.save_design(request.body, response);
  });
  // `(.+)` also matches slashes, so the whole rest of the path arrives as one name. In the preview
  // routes below, `resolve_under` then decides whether such a path is accepted.
  server.Delete(R"(/presets/(.+))", [](const httplib::Request& request, httplib::Response& response) {
    library.delete_preset(request.matches[1].str(), response);
  });
  server.Get(R"(/voice-previews/(.+))", [](const httplib::Request& request, httplib::Response& response) {
    library.packaged_preview(request.matches[1].str(), response);
  });
  server.Get(R"(/user-voice-previews/(.+))", [](const httplib::Request& request, httplib::Response& response) {
    library.saved_preview(request.matches[1].str(), response);
  });
  server.Get("/pitch-preview", [](const httplib::Request& request, httplib::Response& response) {
    library.pitch_preview(request, response);
  });
}

}  // namespace

// The two names are the same scenario keys that `add_routes` reads from `extra`; keep them in
// step.
EndpointGroup voice_endpoints() { return {{"voices", "presets"}, add_routes}; }

}  // namespace standin
