// A parsed JSON document that remembers where each part stood in the text,
// so that a record reader can say where a fault is.
//
// Positions: line and column are both 1-based; the column counts Unicode
// characters (a tab is one). A value's position is that of its first
// character (the opening quote, bracket or brace, the first digit); a key's
// is its opening quote; an object's end is its closing brace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace morvane::json {

struct Position {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  bool operator==(const Position&) const = default;
};

struct Member;
struct Object;

class Value {
 public:
  enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

  struct Number {
    std::string lexeme;  // as written, already checked against the grammar
  };
  using Array = std::vector<Value>;

  Value() = default;
  Value(Position position, bool boolean) : position_(position), data_(boolean) {}
  Value(Position position, Number number) : position_(position), data_(std::move(number)) {}
  Value(Position position, std::string text) : position_(position), data_(std::move(text)) {}
  Value(Position position, Array items) : position_(position), data_(std::move(items)) {}
  Value(Position position, Object object);
  static Value null_at(Position position) {
    Value value;
    value.position_ = position;
    return value;
  }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::null; }
  Position position() const { return position_; }

  // Each accessor requires the matching kind.
  bool boolean() const { return std::get<bool>(data_); }
  const std::string& number_lexeme() const { return std::get<Number>(data_).lexeme; }
  const std::string& text() const { return std::get<std::string>(data_); }
  const Array& items() const { return std::get<Array>(data_); }
  const std::vector<Member>& members() const;
  Position object_end() const;

 private:
  Position position_;
  // An object lives behind a pointer: its members hold values in turn.
  std::variant<std::monostate, bool, Number, std::string, Array, std::unique_ptr<Object>> data_;
};

struct Member {
  std::string key;
  Position key_position;
  Value value;
};

struct Object {
  std::vector<Member> members;  // document order; repeated keys are all kept
  Position end;
};

inline Value::Value(Position position, Object object)
    : position_(position), data_(std::make_unique<Object>(std::move(object))) {}
inline const std::vector<Member>& Value::members() const {
  return std::get<std::unique_ptr<Object>>(data_)->members;
}
inline Position Value::object_end() const { return std::get<std::unique_ptr<Object>>(data_)->end; }

// "null", "boolean", "number", "string", "array" or "object".
const char* kind_name(Value::Kind kind);

}  // namespace morvane::json
