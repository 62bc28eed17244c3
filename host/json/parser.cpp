/*
 * Reads a JSON text into a tree of values that carry their positions, or returns an error with
 * line and column. `parse` builds a `Parser` for one call; its methods share one cursor, `offset_`
 * with `position_`, and one fault slot, and `parse_value` calls itself through arrays and objects.
 * The first fault wins, and callers give up as soon as a step returns nothing. `skip_blank`
 * returns no result yet may leave a fault, so code after it checks `fault_` or calls something
 * that does.
 */
#include "json/parser.h"

#include <optional>
#include <string>
#include <utility>

namespace morvane::json {

const char* kind_name(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::null: return "null";
    case Value::Kind::boolean: return "boolean";
    case Value::Kind::number: return "number";
    case Value::Kind::string: return "string";
    case Value::Kind::array: return "array";
    case Value::Kind::object: return "object";
  }
  return "value";
}

std::string describe_at(std::string_view description, Position position) {
  return std::string(description) + " at line " + std::to_string(position.line) + " column " +
         std::to_string(position.column);
}

namespace {

struct Fault {
  std::string description;
  Position position;
};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Recursive descent over the text; every function either advances past what
// it read or leaves a fault and returns nothing.
class Parser {
 public:
  // `end_` is the smaller of the text's size and the limit, and all reading stops there. `text_`
  // keeps its full length, so `end_ < text_.size()` tells an oversized document from one that
  // simply ends.
  Parser(std::string_view text, const Limits& limits)
      : text_(text),
        end_(text.size() < limits.max_bytes ? text.size() : limits.max_bytes),
        limits_(limits) {}

  Result<Value> run() {
    skip_blank();
    std::optional<Value> value = parse_value(0);
    if (value) {
      skip_blank();
      if (!at_end()) fail("trailing characters");
    }
    // Checked even when there is a value: blanks skipped after it may have run into the size
    // limit. Without a fault `value` is set, since every empty result leaves one.
    if (fault_) return make_error(describe_at(fault_->description, fault_->position));
    return std::move(*value);
  }

 private:
  bool at_end() const { return offset_ >= end_; }
  char peek() const { return text_[offset_]; }

  // Every move of the cursor goes through here so that `position_` keeps up. Continuation bytes do
  // not count, so a two-byte "é" takes one column.
  void advance() {
    const char byte = text_[offset_++];
    if (byte == '\n') {
      ++position_.line;
      position_.column = 1;
    } else if (!is_continuation(static_cast<unsigned char>(byte))) {
      ++position_.column;
    }
  }

  void fail(std::string description) { fail_at(std::move(description), position_); }
  void fail_at(std::string description, Position position) {
    // A later fault is dropped, so callers may report without asking whether a deeper call already
    // did.
    if (!fault_) fault_ = Fault{std::move(description), position};
  }
  // The text ended where more was needed: either it is cut short, or it ran
  // into the size limit.
  void fail_end() {
    if (end_ < text_.size()) {
      fail("document larger than " + std::to_string(limits_.max_bytes) + " bytes");
    } else {
      fail("unexpected end of input");
    }
  }

  void skip_blank() {
    while (!at_end()) {
      const char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      advance();
    }
    // An oversized document fails here even if the part within the limit is complete: with a limit
    // of 4, "true " yields the value and then the size fault.
    if (end_ < text_.size()) fail_end();
  }

  // `depth` is the number of arrays and objects already open around this value, 0 at the top.
  std::optional<Value> parse_value(std::size_t depth) {
    if (fault_) return std::nullopt;
    if (at_end()) {
      fail_end();
      return std::nullopt;
    }
    const Position start = position_;
    switch (peek()) {
      case '{': return parse_object(depth);
      case '[': return parse_array(depth);
      case '"': {
        std::optional<std::string> text = parse_string();
        if (!text) return std::nullopt;
        return Value(start, std::move(*text));
      }
      case 't': return parse_literal("true", Value(start, true));
      case 'f': return parse_literal("false", Value(start, false));
      case 'n': return parse_literal("null", Value::null_at(start));
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number();
        fail("expected value");
        return std::nullopt;
    }
  }

  // A cut-off "nul" is reported as an end of input, "nulx" as "expected value" at the x. What
  // follows the word is left to the caller.
  std::optional<Value> parse_literal(std::string_view word, Value value) {
    for (char expected : word) {
      if (at_end()) {
        fail_end();
        return std::nullopt;
      }
      if (peek() != expected) {
        fail("expected value");
        return std::nullopt;
      }
      advance();
    }
    return value;
  }

  bool take_digits() {
    bool any = false;
    while (!at_end() && peek() >= '0' && peek() <= '9') {
      advance();
      any = true;
    }
    return any;
  }

  // Checks the grammar but does not convert: the digits are kept as written, so no size or
  // precision is lost here. "-", "01", "1." and "1e" are refused.
  std::optional<Value> parse_number() {
    const Position start = position_;
    const std::size_t first = offset_;
    if (peek() == '-') advance();
    if (!at_end() && peek() == '0') {
      advance();
      if (!at_end() && peek() >= '0' && peek() <= '9') return number_fault(start);
    } else if (!take_digits()) {
      return number_fault(start);
    }
    if (!at_end() && peek() == '.') {
      advance();
      if (!take_digits()) return number_fault(start);
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      advance();
      if (!at_end() && (peek() == '+' || peek() == '-')) advance();
      if (!take_digits()) return number_fault(start);
    }
    return Value(start, Value::Number{std::string(text_.substr(first, offset_ - first))});
  }

  // A number that stops at the end is reported as cut short, at the end; any other fault points at
  // the number's first character.
  std::optional<Value> number_fault(Position start) {
    if (at_end()) {
      fail_end();
    } else {
      fail_at("invalid number", start);
    }
    return std::nullopt;
  }

  std::optional<unsigned> take_hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) {
        fail_end();
        return std::nullopt;
      }
      const char c = peek();
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        fail("invalid \\u escape");
        return std::nullopt;
      }
      value = value * 16 + digit;
      advance();
    }
    return value;
  }

  // Below 0x80 one byte is enough, below 0x800 two, below 0x10000 three. 0x20AC takes the third
  // branch and gives E2 82 AC. Surrogates have to be kept out by the caller.
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // After the backslash of "\u".
  bool parse_unicode_escape(std::string& out, Position escape_start) {
    std::optional<unsigned> code = take_hex4();
    if (!code) return false;
    // A low half can only follow a high one, so it is a fault when it comes first.
    if (*code >= 0xDC00 && *code <= 0xDFFF) {
      fail_at("unpaired surrogate in \\u escape", escape_start);
      return false;
    }
    if (*code >= 0xD800 && *code <= 0xDBFF) {
      if (at_end() || peek() != '\\' || offset_ + 1 >= end_ || text_[offset_ + 1] != 'u') {
        if (at_end()) {
          fail_end();
        } else {
          fail_at("unpaired surrogate in \\u escape", escape_start);
        }
        return false;
      }
      advance();
      advance();
      std::optional<unsigned> low = take_hex4();
      if (!low) return false;
      // Each half carries 10 bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (*low < 0xDC00 || *low > 0xDFFF) {
        fail_at("unpaired surrogate in \\u escape", escape_start);
        return false;
      }
      *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
    }
    append_utf8(out, *code);
    return true;
  }

  // One UTF-8 sequence starting at a byte of 0x80 or above, copied to out.
  bool take_utf8(std::string& out) {
    const auto lead = static_cast<unsigned char>(peek());
    std::size_t length;
    unsigned code;
    unsigned minimum;
    // C0 and C1 could only start overlong forms and F5 and above only codes beyond 0x10FFFF, so no
    // branch takes them.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      fail("invalid UTF-8");
      return false;
    }
    // A sequence cut by the size limit gets the size fault; one cut by the end of the text is bad
    // UTF-8.
    if (offset_ + length > end_) {
      if (end_ < text_.size()) {
        fail_end();
      } else {
        fail("invalid UTF-8");
      }
      return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
      // Bytes are read ahead without moving the cursor, so a fault points at the start of the
      // character.
      const auto byte = static_cast<unsigned char>(text_[offset_ + i]);
      if (!is_continuation(byte)) {
        fail("invalid UTF-8");
        return false;
      }
      code = (code << 6) | (byte & 0x3F);
    }
    // The lead byte cannot rule out everything: E0 80 80 decodes to 0, below its minimum of 0x800,
    // and ED A0 80 to the surrogate 0xD800.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      fail("invalid UTF-8");
      return false;
    }
    out.append(text_.substr(offset_, length));
    for (std::size_t i = 0; i < length; ++i) advance();
    return true;
  }

  // At the opening quote.
  std::optional<std::string> parse_string() {
    advance();
    std::string out;
    while (true) {
      if (at_end()) {
        fail_end();
        return std::nullopt;
      }
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        advance();
        return out;
      }
      // Line breaks and tabs inside a string have to be escaped; a raw one ends up here.
      if (c < 0x20) {
        fail("control character in string");
        return std::nullopt;
      }
      if (c >= 0x80) {
        if (!take_utf8(out)) return std::nullopt;
        continue;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        advance();
        continue;
      }
      // Taken before the backslash is passed, so that a bad escape is reported where it begins.
      const Position escape_start = position_;
      advance();
      if (at_end()) {
        fail_end();
        return std::nullopt;
      }
      const char e = peek();
      advance();
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!parse_unicode_escape(out, escape_start)) return std::nullopt;
          break;
        default:
          fail_at("invalid escape", escape_start);
          return std::nullopt;
      }
    }
  }

  bool enter(std::size_t depth) {
    // Called before the bracket is passed, so the fault points at it. With a `max_depth` of 1,
    // "[]" is accepted and "[[]]" refused; this also bounds the recursion.
    if (depth < limits_.max_depth) return true;
    fail("nesting deeper than " + std::to_string(limits_.max_depth) + " levels");
    return false;
  }

  // Expects `c` after optional blanks; on a mismatch the fault is `expected`.
  bool expect(char c, const char* expected) {
    skip_blank();
    if (fault_) return false;
    if (at_end()) {
      fail_end();
      return false;
    }
    if (peek() != c) {
      fail(expected);
      return false;
    }
    advance();
    return true;
  }

  std::optional<Value> parse_array(std::size_t depth) {
    const Position start = position_;
    if (!enter(depth)) return std::nullopt;
    advance();
    Value::Array items;
    skip_blank();
    if (!at_end() && peek() == ']') {
      advance();
      return Value(start, std::move(items));
    }
    while (true) {
      skip_blank();
      // After a comma a value is required, so "[1,]" fails at the bracket with "expected value".
      std::optional<Value> item = parse_value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      skip_blank();
      if (fault_) return std::nullopt;
      if (at_end()) {
        fail_end();
        return std::nullopt;
      }
      if (peek() == ']') {
        advance();
        return Value(start, std::move(items));
      }
      if (!expect(',', "expected `,` or `]`")) return std::nullopt;
    }
  }

  std::optional<Value> parse_object(std::size_t depth) {
    const Position start = position_;
    if (!enter(depth)) return std::nullopt;
    advance();
    Object object;
    skip_blank();
    if (!at_end() && peek() == '}') {
      object.end = position_;
      advance();
      return Value(start, std::move(object));
    }
    while (true) {
      skip_blank();
      if (fault_) return std::nullopt;
      if (at_end()) {
        fail_end();
        return std::nullopt;
      }
      if (peek() != '"') {
        fail("expected a string key");
        return std::nullopt;
      }
      const Position key_position = position_;
      std::optional<std::string> key = parse_string();
      if (!key) return std::nullopt;
      if (!expect(':', "expected `:`")) return std::nullopt;
      skip_blank();
      std::optional<Value> value = parse_value(depth + 1);
      if (!value) return std::nullopt;
      // Members are appended in text order without comparing keys, so a repeated key is kept
      // twice.
      object.members.push_back(Member{std::move(*key), key_position, std::move(*value)});
      skip_blank();
      if (fault_) return std::nullopt;
      if (at_end()) {
        fail_end();
        return std::nullopt;
      }
      if (peek() == '}') {
        // Taken before `advance`, so `end` is the place of the brace itself.
        object.end = position_;
        advance();
        return Value(start, std::move(object));
      }
      if (!expect(',', "expected `,` or `}`")) return std::nullopt;
    }
  }

  std::string_view text_;
  std::size_t end_;
  // A reference: the caller's limits have to outlive the parser, which holds as it lives only
  // within `parse`.
  const Limits& limits_;
  std::size_t offset_ = 0;
  Position position_;
  std::optional<Fault> fault_;
};

}  // namespace

Result<Value> parse(std::string_view text, const Limits& limits) {
  return Parser(text, limits).run();
}

}  // namespace morvane::json
