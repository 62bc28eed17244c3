// The one fixed record from which the shell runs the application. Every
// value is a constant of the build; nothing is read from files or the
// environment.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "config/build_settings.h"
#include "config/embedded_file_table.h"
#include "config/permissions.h"
#include "config/semantic_version.h"
#include "shell/shell.h"

namespace morvane::config {

struct PackageIdentity {
  std::string name;
  std::string version_text;
  SemanticVersion version;
  std::string description;
  std::string package_name;
  std::string identifier;
};

struct ApplicationContext {
  PackageIdentity package;
  shell::WindowSettings window;
  BuildSettings build;
  std::string content_security_policy;
  // Serves the embedded file table, which it owns.
  std::shared_ptr<const shell::AssetSource> assets;
  std::shared_ptr<const CommandPermissions> permissions;
};

ApplicationContext build_application_context(EmbeddedFileTable files);

// What the shell needs of the context to open the window.
shell::ShellConfig shell_config(const ApplicationContext& context,
                                const std::filesystem::path& website_data_dir);

}  // namespace morvane::config
