/*
 * Gathers the build's constants into one context, from which the shell's configuration is then
 * copied. The assets and permissions are shared pointers, so both records refer to the same
 * objects and the configuration may outlive the context.
 */
#include "config/application_context.h"

#include "config/build_settings.h"
#include "config/embedded_asset_source.h"
#include "config/identity.h"
#include "config/security_policy.h"
#include "config/window_icon.h"

namespace morvane::config {

ApplicationContext build_application_context(EmbeddedFileTable files) {
  ApplicationContext context;
  // The version is dereferenced without a check, so kVersion must be a text that
  // parse_semantic_version accepts; "1.0", for one, would give an empty result.
  context.package = {std::string(kProductName),  std::string(kVersion),
                     *parse_semantic_version(kVersion), std::string(kDescription),
                     std::string(kPackageName), std::string(kIdentifier)};
  const std::span<const std::uint8_t> icon = window_icon_rgba();
  context.window = {"main", std::string(kProductName), 1100, 720, 800, 600, true, true,
                    {icon.begin(), icon.end()}, kWindowIconSize};
  context.build = build_settings();
  context.content_security_policy = content_security_policy();
  // The policy has to be set by now, because the asset source is built with it.
  context.assets = std::make_shared<EmbeddedAssetSource>(files, context.content_security_policy);
  context.permissions = std::make_shared<CommandPermissions>();
  return context;
}

shell::ShellConfig shell_config(const ApplicationContext& context,
                                const std::filesystem::path& website_data_dir) {
  shell::ShellConfig config;
  config.window = context.window;
  config.start_url = context.build.start_url;
  config.trusted_origins = context.build.trusted_origins;
  config.assets = context.assets;
  config.permissions = context.permissions;
  config.app_version = context.package.version_text;
  config.website_data_dir = website_data_dir;
  return config;
}

}  // namespace morvane::config
