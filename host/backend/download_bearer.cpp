/*
 * Reads the credential from its fixed place and checks the text before trimming it. Every failure
 * gives the same empty result, so a caller cannot tell a missing file from a damaged one.
 */
#include "backend/download_bearer.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "provisioning/text.h"
#include "text/utf8.h"

namespace morvane::backend {

std::optional<std::string> read_download_bearer(const std::filesystem::path& resource_dir) {
  const auto path = resource_dir / "installer" / "download-bearer.txt";
  std::error_code error;
  // Turns away a folder of that name too; the error code keeps file system errors from throwing.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad() || !text::is_utf8(content)) return std::nullopt;
  const auto token = provisioning::trim(content);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

}  // namespace morvane::backend
