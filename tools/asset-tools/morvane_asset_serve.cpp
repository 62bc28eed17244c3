// Serves the embedded interface files on the loopback address, answering
// each request as the host answers the window, for tests in a browser.
//
//   morvane-asset-serve --port N   (0 picks a free port)
//
// The first line of standard output is the port.
#include <httplib.h>

#include <charconv>
#include <iostream>
#include <memory>
#include <string_view>

#include "config/embedded_asset_source.h"
#include "config/interface_files.h"
#include "config/security_policy.h"

namespace {

using namespace morvane;

bool parse_port(std::string_view text, int& port) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && port >= 0 && port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
  int port = -1;
  if (argc != 3 || std::string_view(argv[1]) != "--port" || !parse_port(argv[2], port)) {
    std::cerr << "usage: morvane-asset-serve --port N" << std::endl;
    return 2;
  }
  const config::EmbeddedAssetSource assets(config::embedded_interface_files(),
                                           config::content_security_policy());
  httplib::Server server;
  // The target, not the path: the host sees the request's escapes undecoded.
  server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    auto asset = std::make_shared<shell::AssetResponse>(assets.serve(request.target));
    for (const auto& [name, value] : asset->headers) response.set_header(name, value);
    // Of known length, the answer goes out as the host gives it: a body set
    // whole would be compressed again, slowly, for a browser that accepts
    // an encoding.
    response.set_content_provider(
        asset->body.size(), asset->content_type,
        [asset](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(asset->body.data() + offset, length);
        });
  });
  // The headers and the body go out in two writes: with Nagle's algorithm the
  // body would wait for the browser's delayed acknowledgement of the headers.
  server.set_tcp_nodelay(true);
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    std::cerr << "morvane-asset-serve: cannot listen on 127.0.0.1:" << port << std::endl;
    return 1;
  }
  std::cout << bound << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
