/*
 * Parses a line as JSON, then picks a reader by the top-level kind; both readers yield the same
 * struct. Conversion failures gather in the json::Reader, which is asked once, just before the
 * event is returned.
 */
#include "backend/backend_event.h"

#include "json/parser.h"
#include "json/record_reader.h"

namespace morvane::backend {

namespace {

std::optional<BackendEvent> from_object(const json::Value& value) {
  json::Reader in;
  json::Record record = in.record(value, {"event", "port"});
  BackendEvent event;
  event.event = record.required<std::string>("event");
  event.port = record.nullable<std::uint16_t>("port");
  if (!in.ok()) return std::nullopt;
  return event;
}

std::optional<BackendEvent> from_pair(const json::Value& value) {
  // Checked before items()[0] and items()[1] are indexed: ["backend-ready"] has size 1 and leaves
  // here instead of reading past the end.
  if (value.items().size() != 2) return std::nullopt;
  json::Reader in;
  BackendEvent event;
  event.event = in.as<std::string>(value.items()[0]);
  if (!value.items()[1].is_null()) event.port = in.as<std::uint16_t>(value.items()[1]);
  if (!in.ok()) return std::nullopt;
  return event;
}

}  // namespace

std::optional<BackendEvent> read_backend_event(std::string_view line) {
  auto parsed = json::parse(line);
  if (!parsed) return std::nullopt;
  switch (parsed->kind()) {
    case json::Value::Kind::object: return from_object(*parsed);
    case json::Value::Kind::array: return from_pair(*parsed);
    default: return std::nullopt;
  }
}

}  // namespace morvane::backend
