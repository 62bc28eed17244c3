// Answers the window's requests for the application's own origin from the
// embedded file table, with the security policy on every page.
#pragma once

#include <string>
#include <string_view>

#include "config/embedded_file_table.h"
#include "shell/shell.h"

namespace morvane::config {

class EmbeddedAssetSource final : public shell::AssetSource {
 public:
  EmbeddedAssetSource(EmbeddedFileTable table, std::string policy);

  // Every request is answered with a file of the table: the one it names,
  // else its ".html" or "/index.html" form, else the page "/index.html".
  shell::AssetResponse serve(std::string_view raw_path) const override;

 private:
  EmbeddedFileTable table_;
  std::string policy_;
};

}  // namespace morvane::config
