#include "backend/lossy_utf8.h"

#include <cstdint>
#include <optional>

namespace morvane::backend {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The valid range of the second byte depends on the lead byte; later
// continuation bytes are always 0x80..0xBF.
struct LeadRule {
  std::size_t length;
  std::uint8_t second_low;
  std::uint8_t second_high;
};

std::optional<LeadRule> lead_rule(std::uint8_t lead) {
  if (lead < 0x80) return LeadRule{1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return LeadRule{2, 0x80, 0xBF};
  if (lead == 0xE0) return LeadRule{3, 0xA0, 0xBF};
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return LeadRule{3, 0x80, 0xBF};
  if (lead == 0xED) return LeadRule{3, 0x80, 0x9F};
  if (lead == 0xF0) return LeadRule{4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return LeadRule{4, 0x80, 0xBF};
  if (lead == 0xF4) return LeadRule{4, 0x80, 0x8F};
  return std::nullopt;
}

// The length of the valid character at `at`, or 0 with `invalid` set to
// the length of the maximal invalid subpart there (at least 1).
std::size_t valid_length(std::string_view bytes, std::size_t at, std::size_t& invalid) {
  const auto rule = lead_rule(static_cast<std::uint8_t>(bytes[at]));
  invalid = 1;
  if (!rule) return 0;
  for (std::size_t i = 1; i < rule->length; ++i) {
    if (at + i >= bytes.size()) return 0;
    const auto next = static_cast<std::uint8_t>(bytes[at + i]);
    const std::uint8_t low = i == 1 ? rule->second_low : 0x80;
    const std::uint8_t high = i == 1 ? rule->second_high : 0xBF;
    if (next < low || next > high) return 0;
    invalid = i + 1;
  }
  return rule->length;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t invalid = 0;
    if (const std::size_t length = valid_length(bytes, at, invalid)) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out.append(kReplacement);
      at += invalid;
    }
  }
  return out;
}

}  // namespace morvane::backend
