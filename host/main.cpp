/*
 * Starts the desktop shell with one window and serves its interface from the MORVANE_UI_DIST
 * folder. main fills a ShellConfig, hands it to the Builder and runs the app that comes back.
 * DistFolder answers a path with the file's bytes and a content type taken from the path's ending.
 */
#include <fstream>
#include <iterator>
#include <sstream>

#include "shell/shell.h"

namespace {

using namespace morvane::shell;

// Serves the interface build from disk until it is embedded.
class DistFolder final : public AssetSource {
 public:
  AssetResponse serve(std::string_view raw_path) const override {
    std::string path(raw_path);
    // The test is for ".." anywhere, so a name such as "/a..b.js" gets the index page too.
    if (path.empty() || path == "/" || path.find("..") != std::string::npos) path = "/index.html";
    std::ifstream file(std::string(MORVANE_UI_DIST) + path, std::ios::binary);
    if (!file) {
      // The path changes along with the file, so that a missing "/settings" is typed as HTML and
      // not as application/octet-stream.
      path = "/index.html";
      file.open(std::string(MORVANE_UI_DIST) + path, std::ios::binary);
    }
    std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return {std::move(body), content_type(path), {}};
  }

 private:
  static std::string content_type(const std::string& path) {
    auto ends = [&](std::string_view suffix) {
      return path.size() >= suffix.size() && path.ends_with(suffix);
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".svg")) return "image/svg+xml";
    return "application/octet-stream";
  }
};

}  // namespace

int main() {
  ShellConfig config;
  config.window = {"main", "Morvane", 1100, 720, 800, 600, true, true, {}, 0};
  config.start_url = "morvane://localhost/";
  config.trusted_origins = {"morvane://localhost"};
  config.assets = std::make_shared<DistFolder>();
  config.app_version = "1.0.3-beta.15";
  auto app = Builder().build(std::move(config));
  if (!app) fatal(app.error());
  return (*app)->run(nullptr);
}
