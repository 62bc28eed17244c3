// The interface's files as the window's page receives them.
#pragma once

#include <memory>

#include "shell/shell.h"

namespace morvane::config {

std::shared_ptr<const shell::AssetSource> embedded_assets();

}  // namespace morvane::config
