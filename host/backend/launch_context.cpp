/*
 * Looks up both folders; a failed lookup stays in its Result for the launch to handle.
 */
#include "backend/launch_context.h"

#include "config/app_folders.h"
#include "platform/folders.h"

namespace morvane::backend {

HostFolders HostFolders::of_this_process() {
  return HostFolders{config::app_data_dir(), platform::resource_dir()};
}

}  // namespace morvane::backend
