#include "utf8_lossy.h"

#include <cstddef>
#include <cstdint>

namespace morvane {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the sequence that starts with `lead`, and the range the
// second byte must lie in (narrower than 80..BF for a few leads, to refuse
// overlong forms, surrogates and code points past U+10FFFF).
struct SequenceRule {
  std::size_t length;
  std::uint8_t second_low;
  std::uint8_t second_high;
};

SequenceRule rule_for(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

// How many bytes from `at` form a valid sequence (0 when invalid), and in
// `consumed` how many bytes one replacement stands for.
std::size_t valid_length(std::string_view bytes, std::size_t at, std::size_t& consumed) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  consumed = 1;
  if (lead < 0x80) return 1;
  const SequenceRule rule = rule_for(lead);
  if (rule.length == 0) return 0;
  for (std::size_t i = 1; i < rule.length; ++i) {
    if (at + i >= bytes.size()) return 0;
    const auto next = static_cast<std::uint8_t>(bytes[at + i]);
    const std::uint8_t low = i == 1 ? rule.second_low : 0x80;
    const std::uint8_t high = i == 1 ? rule.second_high : 0xBF;
    if (next < low || next > high) return 0;
    consumed = i + 1;
  }
  return rule.length;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_length(bytes, at, consumed);
    if (length > 0) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      text.append(kReplacement);
      at += consumed;
    }
  }
  return text;
}

}  // namespace morvane
