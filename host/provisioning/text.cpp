/*
 * Prepares text for use and for messages. read_text_variable joins the UTF-8 check and trim, so
 * its caller gets usable text or nothing.
 */
#include "provisioning/text.h"

#include "platform/environment.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace morvane::provisioning {

std::string_view trim(std::string_view text) { return text::trim_white_space(text); }

std::string quoted_path(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
std::string quoted_text(std::string_view text) { return "'" + std::string(text) + "'"; }

std::optional<std::string> read_text_variable(std::string_view name) {
  const std::optional<std::string> value = platform::Environment::get(name);
  if (!value || !text::is_utf8(*value)) return std::nullopt;
  const std::string_view trimmed = trim(*value);
  if (trimmed.empty()) return std::nullopt;
  // Copied because trimmed is a view into value, which is destroyed when this function returns.
  return std::string(trimmed);
}

}  // namespace morvane::provisioning
