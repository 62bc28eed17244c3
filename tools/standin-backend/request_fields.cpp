/*
 * Turns a JSON or multipart body into one ordered list of named text values, so that endpoints
 * read both kinds alike. json_fields() and form_fields() build the list and return nothing when
 * the body is of another kind or can't be read. The lookups then work on that list by name.
 * reference_audio_refusal() checks the uploaded audio, and record_body() writes the request to the
 * record.
 */
#include "request_fields.h"

#include <charconv>

#include "speech.h"

namespace standin {

const RequestField* RequestFields::find(const std::string& name) const {
  for (const auto& field : fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// A missing field and an empty one look the same here; find() tells them apart.
std::string RequestFields::text(const std::string& name) const {
  const RequestField* field = find(name);
  return field == nullptr ? std::string() : field->value;
}

double RequestFields::number(const std::string& name, double fallback) const {
  const std::string value = text(name);
  double parsed = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  // The whole value must be a number: "1.5" gives 1.5, while "1.5x", " 1.5" and an empty or
  // missing field give the fallback.
  return error == std::errc() && end == value.data() + value.size() && !value.empty() ? parsed : fallback;
}

std::optional<RequestFields> json_fields(const std::string& body) {
  // The reader keeps the keys in the order they came.
  const nlohmann::ordered_json document = nlohmann::ordered_json::parse(body, nullptr, false);
  // Parsing runs without exceptions, and invalid JSON yields a discarded value that is not an
  // object. This one test therefore refuses both broken text and valid arrays or plain values.
  if (!document.is_object()) return std::nullopt;
  RequestFields fields;
  for (const auto& [key, value] : document.items()) {
    // Strings are stored without their quotes and other values as JSON text, so 2 and "2" both
    // become the text 2 and number() reads them alike. A null becomes the text "null".
    fields.fields.push_back({key, value.is_string() ? value.get<std::string>() : value.dump(), std::nullopt, ""});
  }
  return fields;
}

std::optional<RequestFields> form_fields(const httplib::Request& request, const httplib::ContentReader& reader) {
  if (!request.is_multipart_form_data()) return std::nullopt;
  RequestFields fields;
  // The first callback opens a field for each part and the second appends its content, which may
  // come in several pieces. back() is valid there because a part's header is delivered before its
  // data.
  const bool read = reader(
      [&](const httplib::MultipartFormData& part) {
        fields.fields.push_back({part.name, "",
                                 part.filename.empty() ? std::nullopt : std::optional<std::string>(part.filename),
                                 part.content_type});
        return true;
      },
      [&](const char* data, std::size_t length) {
        fields.fields.back().value.append(data, length);
        return true;
      });
  // A failed read drops the fields gathered so far, so callers never see half a form.
  if (!read) return std::nullopt;
  return fields;
}

std::optional<std::string> reference_audio_refusal(const RequestFields& fields, bool required) {
  const RequestField* audio = fields.find("ref_audio");
  // An empty value counts as missing, so an optional field sent empty is accepted.
  if (audio == nullptr || audio->value.empty()) {
    return required ? std::optional<std::string>("Campo obrigatório ausente: ref_audio.") : std::nullopt;
  }
  // The audio must have come as a file part: the same bytes in a plain field, without a filename,
  // are refused.
  if (!audio->filename || !wav_samples(audio->value)) {
    return "O áudio de referência precisa ser um WAV PCM 16-bit mono a 24 kHz.";
  }
  return std::nullopt;
}

void record_body(const Standin& standin, const httplib::Request& request, const RequestFields& fields,
                 const std::optional<std::string>& json_text) {
  Json entry = {{"method", request.method}, {"path", request.path}};
  if (json_text) {
    // Stored as a string, not as nested JSON, which preserves the client's key order and spacing.
    entry["json"] = *json_text;
  } else {
    // An array of [name, value] pairs keeps the order and repeated names, which an object would
    // lose. File parts are noted by name, type and size, without their bytes.
    Json form = Json::array();
    for (const auto& field : fields.fields) {
      if (field.filename) {
        form.push_back({field.name, {{"filename", *field.filename},
                                     {"content_type", field.content_type},
                                     {"size", field.value.size()}}});
      } else {
        form.push_back({field.name, field.value});
      }
    }
    entry["form"] = form;
  }
  standin.recorder.write("body", entry);
}

}  // namespace standin
