// Strict JSON text to a value tree (RFC 8259): one value, white space
// around it and nothing else; strings must be valid UTF-8 and \u escapes
// must pair their surrogates. A fault is one message, "{description} at
// line {} column {}", at the position of the offending character (see
// value.h), or just after the last character when the text ends early.
//
// The limits keep hostile input from exhausting the stack or memory: the
// tree takes at most a few tens of bytes per byte of text.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/value.h"
#include "result.h"

namespace morvane::json {

struct Limits {
  std::size_t max_bytes = 4 * 1024 * 1024;
  std::size_t max_depth = 64;  // arrays and objects inside one another
};

Result<Value> parse(std::string_view text, const Limits& limits = {});

// The message of a fault at a position: "{description} at line {} column {}".
std::string describe_at(std::string_view description, Position position);

}  // namespace morvane::json
