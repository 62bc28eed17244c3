/*
 * Converts parsed values into typed fields while holding on to the first fault. Opening a record
 * matches its members to the declared names once; later lookups use the pointers stored then.
 * Conversions go through `expect_kind`, which refuses once a fault exists, so a reading function
 * needs no checks between fields. Records and maps point into the parsed tree and records hold
 * views of the field names, so both must outlive them.
 */
#include "json/record_reader.h"

#include <limits>

#include "json/parser.h"

namespace morvane::json {

namespace {

// Has static lifetime because `required_value` hands out a reference to it. Reading it adds no
// second fault, as one is already recorded by then.
const Value kMissing;

// Works on the spelling, not the value: "1.0" and "1e2" are refused although both are whole.
bool is_plain_integer(const std::string& lexeme) {
  return lexeme.find_first_of(".eE") == std::string::npos;
}

}  // namespace

const std::string& Reader::fault() const {
  static const std::string none;
  return fault_ ? *fault_ : none;
}

void Reader::fail(std::string_view description, Position position) {
  if (!fault_) fault_ = describe_at(description, position);
}

// Also false after an earlier fault, even when the kind matches; this is what turns later reads
// into empty values.
bool Reader::expect_kind(const Value& value, Value::Kind kind, const char* wanted) {
  if (!ok()) return false;
  if (value.kind() == kind) return true;
  fail(std::string("invalid type: ") + kind_name(value.kind()) + ", expected " + wanted,
       value.position());
  return false;
}

std::optional<std::uint64_t> Reader::unsigned_integer(const Value& value, std::uint64_t max,
                                                      const char* wanted) {
  if (!expect_kind(value, Value::Kind::number, wanted)) return std::nullopt;
  const std::string& lexeme = value.number_lexeme();
  if (!is_plain_integer(lexeme)) {
    fail(std::string("invalid type: fractional number, expected ") + wanted, value.position());
    return std::nullopt;
  }
  std::uint64_t result = 0;
  // A minus sign is out of range unless the number is exactly "-0", which reads as 0.
  bool in_range = lexeme[0] != '-' || lexeme == "-0";
  for (char digit : lexeme) {
    if (!in_range) break;
    if (digit == '-') continue;
    const std::uint64_t d = static_cast<std::uint64_t>(digit - '0');
    // Tests before multiplying, so the sum cannot wrap. With max 65535 and result 6553, a digit 5
    // passes since (65535 - 5) / 10 is 6553, while a digit 6 gives 6552 and fails. This needs max
    // to be at least 9.
    if (result > (max - d) / 10) {
      in_range = false;
    } else {
      result = result * 10 + d;
    }
  }
  if (!in_range) {
    fail(std::string("number out of range, expected ") + wanted, value.position());
    return std::nullopt;
  }
  return result;
}

template <>
bool Reader::as<bool>(const Value& value) {
  return expect_kind(value, Value::Kind::boolean, "boolean") && value.boolean();
}

template <>
std::uint16_t Reader::as<std::uint16_t>(const Value& value) {
  return static_cast<std::uint16_t>(
      unsigned_integer(value, std::numeric_limits<std::uint16_t>::max(), "unsigned 16-bit integer")
          .value_or(0));
}

template <>
std::uint32_t Reader::as<std::uint32_t>(const Value& value) {
  return static_cast<std::uint32_t>(
      unsigned_integer(value, std::numeric_limits<std::uint32_t>::max(), "unsigned 32-bit integer")
          .value_or(0));
}

template <>
std::uint64_t Reader::as<std::uint64_t>(const Value& value) {
  return unsigned_integer(value, std::numeric_limits<std::uint64_t>::max(),
                          "unsigned 64-bit integer")
      .value_or(0);
}

template <>
std::string Reader::as<std::string>(const Value& value) {
  if (!expect_kind(value, Value::Kind::string, "string")) return {};
  return value.text();
}

template <>
std::vector<std::string> Reader::as<std::vector<std::string>>(const Value& value) {
  std::vector<std::string> texts;
  if (!expect_kind(value, Value::Kind::array, "list of strings")) return texts;
  for (const Value& item : value.items()) {
    std::string text = as<std::string>(item);
    // One bad item discards the whole list; the fault carries the item's position.
    if (!ok()) return {};
    texts.push_back(std::move(text));
  }
  return texts;
}

std::map<std::string, const Value*> Reader::map(const Value& value) {
  std::map<std::string, const Value*> entries;
  if (!expect_kind(value, Value::Kind::object, "map")) return entries;
  // Assignment overwrites, which lets the later key win; `emplace` would keep the earlier one.
  for (const Member& member : value.members()) entries[member.key] = &member.value;
  return entries;
}

Record Reader::record(const Value& value, std::initializer_list<std::string_view> fields) {
  if (!expect_kind(value, Value::Kind::object, "record")) return Record(*this, nullptr);
  Record record(*this, &value);
  // A null pointer marks a field as not yet seen. A field given as JSON null gets a real pointer,
  // so it stays distinct from an absent one and still counts for duplicates.
  for (std::string_view field : fields) record.fields_.emplace_back(field, nullptr);
  for (const Member& member : value.members()) {
    for (auto& [name, found] : record.fields_) {
      if (name != member.key) continue;
      if (found != nullptr) {
        fail("duplicate field `" + member.key + "`", member.key_position);
        return Record(*this, nullptr);
      }
      found = &member.value;
    }
  }
  return record;
}

// A name that was not declared when the record was opened also gives null, even if the object has
// such a key.
const Value* Record::find(std::string_view field) const {
  for (const auto& [name, value] : fields_) {
    if (name == field) return value;
  }
  return nullptr;
}

const Value& Record::required_value(std::string_view field) {
  const Value* value = find(field);
  if (value != nullptr) return *value;
  missing(field);
  return kMissing;
}

void Record::missing(std::string_view field) {
  // A null object means that opening the record already recorded a fault, and there is no closing
  // brace to point at.
  if (object_ != nullptr) {
    reader_->fail("missing field `" + std::string(field) + "`", object_->object_end());
  }
}

}  // namespace morvane::json
