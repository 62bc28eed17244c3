// libFuzzer entry: the strict readers must answer every input with a value
// or a message, within their limits, and never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/parser.h"
#include "provisioning/code_manifest.h"
#include "provisioning/runtime_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)morvane::json::parse(text);
  (void)morvane::provisioning::read_code_manifest(text);
  (void)morvane::provisioning::validate_runtime_manifest(text, "fuzz");
  return 0;
}
