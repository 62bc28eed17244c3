/*
 * Makes the download decisions as plain functions of text and status, with no toolkit calls. Links
 * are judged by the host of their origin, and suggested names are cut down to one file name.
 */
#include "shell/download_rules.h"

#include "platform/loopback_host.h"
#include "shell/sender_check.h"

namespace morvane::shell {

namespace {

// The host part of an origin "scheme://host[:port]", brackets kept.
std::string_view origin_host(std::string_view origin) {
  std::string_view authority = origin.substr(origin.find("://") + 3);
  if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

}  // namespace

bool is_backend_download_link(std::string_view uri) {
  const std::optional<std::string> origin = origin_of(uri);
  if (!origin || !(origin->starts_with("http://") || origin->starts_with("https://"))) return false;
  return platform::is_loopback_host(origin_host(*origin));
}

std::string save_name_suggestion(std::string_view suggested) {
  const auto separator = suggested.find_last_of("/\\");
  std::string name(separator == std::string_view::npos ? suggested : suggested.substr(separator + 1));
  // Without the cast, bytes of non-ASCII letters could be negative and be erased too. Erasing
  // comes before the next check because it can leave "..".
  std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::optional<std::string> refused_download_message(std::string_view uri, unsigned status) {
  if (status < 400) return std::nullopt;
  return "Nao foi possivel baixar '" + std::string(uri) + "': o servidor respondeu HTTP " +
         std::to_string(status) + ". Nenhum arquivo foi salvo.";
}

std::string failed_download_message(std::string_view target, std::string_view cause) {
  return "Falha ao salvar '" + std::string(target) + "': " + std::string(cause);
}

}  // namespace morvane::shell
