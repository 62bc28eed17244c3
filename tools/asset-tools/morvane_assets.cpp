// Looks into the embedded interface files as the host serves them.
//
//   morvane-assets list          every path of the table, one a line
//   morvane-assets get PATH      the bytes the host answers to a request for PATH
//   morvane-assets headers PATH  the answer's Content-Type and, for pages,
//                                Content-Security-Policy
#include <iostream>
#include <string>
#include <string_view>

#include "config/embedded_asset_source.h"
#include "config/interface_files.h"
#include "config/security_policy.h"

namespace {

using namespace morvane;

int usage() {
  std::cerr << "usage: morvane-assets list | get PATH | headers PATH" << std::endl;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "list" && argc == 2) {
    for (const config::EmbeddedFile& file : config::embedded_interface_files().files) {
      std::cout << file.path << '\n';
    }
    return 0;
  }
  if ((command != "get" && command != "headers") || argc != 3) return usage();
  const config::EmbeddedAssetSource assets(config::embedded_interface_files(),
                                           config::content_security_policy());
  const shell::AssetResponse response = assets.serve(argv[2]);
  if (command == "get") {
    std::cout.write(response.body.data(), static_cast<std::streamsize>(response.body.size()));
  } else {
    std::cout << "Content-Type: " << response.content_type << '\n';
    for (const auto& [name, value] : response.headers) std::cout << name << ": " << value << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}
