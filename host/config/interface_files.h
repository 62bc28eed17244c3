// The embedded file table of the interface build. Its definition is
// generated at build time from the build's output folder; a test program
// may link a table of its own pages in its place.
#pragma once

#include "config/embedded_file_table.h"

namespace morvane::config {

EmbeddedFileTable embedded_interface_files();

}  // namespace morvane::config
