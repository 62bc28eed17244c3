// The processes of the machine as /proc shows them at one moment.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::platform {

struct ProcessEntry {
  pid_t pid;
  pid_t parent;
  uid_t real_uid;
  // Clock ticks after boot: with the pid it names one process for good,
  // since a pid is reused only by a process started later.
  std::uint64_t start_time;
};

// The text of /proc/PID/FILE, as much of it as could be read; empty for a
// process that is gone.
std::string proc_text(pid_t pid, std::string_view file);

// Nothing for a process that is gone.
std::optional<ProcessEntry> read_process(pid_t pid);

// Processes that vanish while the table is read are left out.
std::vector<ProcessEntry> list_processes();

// Every process below `root`, children before grandchildren.
std::vector<ProcessEntry> descendants_of(pid_t root, const std::vector<ProcessEntry>& table);

// The file name of the process's executable; nothing for a zombie or a
// process whose executable cannot be read.
std::optional<std::string> executable_name(pid_t pid);

// The process's arguments, its own name first; empty for a zombie or a
// process that is gone.
std::vector<std::string> command_line(pid_t pid);

}  // namespace morvane::platform
