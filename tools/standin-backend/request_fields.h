// The fields of a JSON or multipart request, in the order they came: the
// record shows them so, and the endpoints read them by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin.h"

namespace standin {

struct RequestField {
  std::string name;
  std::string value;          // a text, or a JSON value written as text
  std::optional<std::string> filename;  // a file part of a form
  std::string content_type;
};

struct RequestFields {
  std::vector<RequestField> fields;

  // The first field of that name.
  const RequestField* find(const std::string& name) const;
  std::string text(const std::string& name) const;
  double number(const std::string& name, double fallback) const;
};

// A JSON object body; nothing for another body.
std::optional<RequestFields> json_fields(const std::string& body);
// The parts of a multipart form, read through the route's content reader.
std::optional<RequestFields> form_fields(const httplib::Request& request, const httplib::ContentReader& reader);

// Why a request's `ref_audio` is refused: missing (when required), or not a
// 24 kHz mono 16-bit PCM WAV; nothing when it is one or absent and optional.
std::optional<std::string> reference_audio_refusal(const RequestFields& fields, bool required);

// A "body" record: the method, the path and the fields in order ("json"
// holds a JSON body's own text).
void record_body(const Standin& standin, const httplib::Request& request, const RequestFields& fields,
                 const std::optional<std::string>& json_text);

}  // namespace standin
