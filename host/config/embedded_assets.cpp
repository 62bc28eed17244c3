/*
 * Answers requests by reading files under MORVANE_UI_DIST at the moment they are asked for, with
 * "/index.html" in place of a file that does not open. Each call uses its own stream, so calls
 * share no state.
 */
#include "config/embedded_assets.h"

#include <fstream>
#include <iterator>
#include <string>

namespace morvane::config {

namespace {

// Serves the interface build from disk until it is embedded.
class DistFolder final : public shell::AssetSource {
 public:
  shell::AssetResponse serve(std::string_view raw_path) const override {
    std::string path(raw_path);
    // Matches ".." anywhere, so a name such as "/a..b.js" gets the page too.
    if (path.empty() || path == "/" || path.find("..") != std::string::npos) path = "/index.html";
    std::ifstream file(std::string(MORVANE_UI_DIST) + path, std::ios::binary);
    if (!file) {
      // path changes along with the file, so that the content type below is the page's and not the
      // missing file's.
      path = "/index.html";
      // A successful open() clears the failure left by the first one, so the stream can be used
      // again.
      file.open(std::string(MORVANE_UI_DIST) + path, std::ios::binary);
    }
    std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return {std::move(body), content_type(path), {}};
  }

 private:
  static std::string content_type(const std::string& path) {
    if (path.ends_with(".html")) return "text/html; charset=utf-8";
    if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (path.ends_with(".css")) return "text/css; charset=utf-8";
    if (path.ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
  }
};

}  // namespace

std::shared_ptr<const shell::AssetSource> embedded_assets() {
  return std::make_shared<DistFolder>();
}

}  // namespace morvane::config
