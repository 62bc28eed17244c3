/*
 * Orders version texts by turning each into a list of numbers and comparing the lists. Equal
 * versions give false in both directions, as a strict ordering needs.
 */
#include "provisioning/version_order.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "provisioning/text.h"

namespace morvane::provisioning {

namespace {

std::vector<std::uint32_t> digit_runs(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    std::optional<std::uint64_t> value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (value) {
        *value = *value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // An empty value marks an oversized run, while the loop still steps over its remaining
        // digits: 99999999999 is dropped at its tenth digit, when 9999999999 exceeds 4294967295.
        if (*value > std::numeric_limits<std::uint32_t>::max()) value.reset();
      }
    }
    if (value) numbers.push_back(static_cast<std::uint32_t>(*value));
  }
  return numbers;
}

}  // namespace

bool compare_versions(std::string_view a, std::string_view b) {
  const std::vector<std::uint32_t> left = digit_runs(a);
  const std::vector<std::uint32_t> right = digit_runs(b);
  if (left.empty() && right.empty()) return trim(a) > trim(b);
  return left > right;
}

}  // namespace morvane::provisioning
