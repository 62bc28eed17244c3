// Typed reading of parsed JSON into the host's records.
//
// A `Reader` keeps the first fault met; once there is one, later reads
// return empty values and add nothing, so a reading function can go
// straight through its fields and check once at the end:
//
//   json::Reader in;
//   json::Record root = in.record(document, {"schema_version", "version"});
//   Manifest manifest;
//   manifest.schema_version = root.optional<std::uint32_t>("schema_version").value_or(1);
//   manifest.version = root.required<std::string>("version");
//   return in.finish(std::move(manifest));
//
// Faults, each followed by " at line {} column {}" (positions as in value.h):
//   "missing field `{}`"    at the closing brace of the record;
//   "duplicate field `{}`"  at the second key, for a field the record
//                           declares (unknown keys are ignored, repeated
//                           or not; in a free map the later key wins);
//   "invalid type: {found}, expected {wanted}" at the value;
//   "number out of range, expected {wanted}"   at the value.
// A record's repeated fields are found when it is opened, before any of
// its fields is read; the other faults in the order the fields are read.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.h"
#include "result.h"

namespace morvane::json {

class Record;

class Reader {
 public:
  bool ok() const { return !fault_.has_value(); }
  // The first fault's message; empty while there is none.
  const std::string& fault() const;

  // The value, or the first fault.
  template <class T>
  Result<T> finish(T value) const {
    if (fault_) return make_error(*fault_);
    return value;
  }

  // Reads `value` as a record whose fields are `fields`.
  Record record(const Value& value, std::initializer_list<std::string_view> fields);

  // Conversions of one value. T is bool, std::uint16_t, std::uint32_t,
  // std::uint64_t, std::string or std::vector<std::string>.
  template <class T>
  T as(const Value& value);

  // An object whose keys are free: a repeated key's later value wins.
  std::map<std::string, const Value*> map(const Value& value);

  void fail(std::string_view description, Position position);

 private:
  bool expect_kind(const Value& value, Value::Kind kind, const char* wanted);
  std::optional<std::uint64_t> unsigned_integer(const Value& value, std::uint64_t max,
                                                const char* wanted);

  std::optional<std::string> fault_;
};

// An object read as a record: its declared fields, each found once.
class Record {
 public:
  // The field's value; a missing field is a fault.
  template <class T>
  T required(std::string_view field) {
    const Value* value = find(field);
    if (value == nullptr) {
      missing(field);
      return T{};
    }
    return reader_->as<T>(*value);
  }

  // Absent: nothing. Present (null included) it must be a T.
  template <class T>
  std::optional<T> optional(std::string_view field) {
    const Value* value = find(field);
    if (value == nullptr) return std::nullopt;
    T converted = reader_->as<T>(*value);
    if (!reader_->ok()) return std::nullopt;
    return converted;
  }

  // Absent or null: nothing. Otherwise it must be a T.
  template <class T>
  std::optional<T> nullable(std::string_view field) {
    const Value* value = find(field);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return optional<T>(field);
  }

  // The raw value of a required field (a placeholder null when missing),
  // for nested records, lists of records and free maps.
  const Value& required_value(std::string_view field);
  // The raw value of an optional field, or null when it is absent.
  const Value* find(std::string_view field) const;

 private:
  friend class Reader;
  Record(Reader& reader, const Value* object) : reader_(&reader), object_(object) {}
  void missing(std::string_view field);

  Reader* reader_;
  const Value* object_;  // null when the value was not an object
  std::vector<std::pair<std::string_view, const Value*>> fields_;
};

template <>
bool Reader::as<bool>(const Value& value);
template <>
std::uint16_t Reader::as<std::uint16_t>(const Value& value);
template <>
std::uint32_t Reader::as<std::uint32_t>(const Value& value);
template <>
std::uint64_t Reader::as<std::uint64_t>(const Value& value);
template <>
std::string Reader::as<std::string>(const Value& value);
template <>
std::vector<std::string> Reader::as<std::vector<std::string>>(const Value& value);

}  // namespace morvane::json
