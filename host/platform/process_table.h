// The processes of the machine as /proc shows them at one moment.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace morvane::platform {

struct ProcessEntry {
  pid_t pid;
  pid_t parent;
  uid_t real_uid;
};

// Processes that vanish while the table is read are left out.
std::vector<ProcessEntry> list_processes();

// Every process below `root`, children before grandchildren.
std::vector<pid_t> descendants_of(pid_t root, const std::vector<ProcessEntry>& table);

// The file name of the process's executable; nothing for a zombie or a
// process whose executable cannot be read.
std::optional<std::string> executable_name(pid_t pid);

}  // namespace morvane::platform
