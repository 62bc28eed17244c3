/*
 * Tests the path's ending and the bytes' signature, and answers application/octet-stream when
 * neither is known. Endings match by exact case, so "/A.JS" is not taken for a script.
 */
#include "config/content_type.h"

namespace morvane::config {

namespace {

constexpr std::string_view kWave = "audio/x-wav";

bool is_riff_wave(std::string_view bytes) {
  // The size test comes first because substr throws when its start lies past the end, as 8 does
  // for a bare "RIFF".
  return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
}

std::string_view by_extension(std::string_view path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  if (path.ends_with(".svg")) return "image/svg+xml";
  if (path.ends_with(".wav")) return kWave;
  return "application/octet-stream";
}

}  // namespace

std::string content_type(std::string_view path, std::string_view bytes) {
  if (!path.ends_with(".svg") && is_riff_wave(bytes)) return std::string(kWave);
  return std::string(by_extension(path));
}

}  // namespace morvane::config
