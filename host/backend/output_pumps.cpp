/*
 * Cuts a child's output into lines and hands each to two logs and the channel. Each stream has a
 * detached thread that owns its pipe end and shares ownership of the channel, so both outlive the
 * call that started them. The thread's loop reads blocks, delivers complete lines and carries the
 * rest over to the next read.
 */
#include "backend/output_pumps.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "log/host_log.h"
#include "text/utf8.h"

namespace morvane::backend {

namespace {

constexpr std::size_t kReadBuffer = 8192;

struct StreamTraits {
  std::string_view tag;
  spdlog::level::level_enum level;
  bool is_stderr;
  std::string_view failure_note;
};

StreamTraits traits_of(OutputStream stream) {
  if (stream == OutputStream::Stderr) {
    return {"stderr", spdlog::level::warn, true, "backend stderr read failed: "};
  }
  return {"stdout", spdlog::level::info, false, "backend stdout read failed: "};
}

void deliver(const StreamTraits& traits, std::string_view raw, const SharedBackendLog& log,
             OutputChannel& channel) {
  // One line end goes: "ok\r\n" becomes "ok". Without a line feed, a final carriage return stays.
  if (raw.ends_with('\n')) {
    raw.remove_suffix(1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
  }
  std::string line = text::utf8_lossy(raw);
  append_backend_log(log, traits.tag, line);
  log::host_logger(kBackendLogTarget)->log(traits.level, "{}", line);
  // Last, because the line is moved away here.
  channel.send(BackendOutputLine{traits.is_stderr, std::move(line)});
}

void run_output_reader(OutputStream stream, platform::UniqueFd pipe, SharedBackendLog log,
                       std::shared_ptr<OutputChannel> channel) {
  const StreamTraits traits = traits_of(stream);
  Status pumped = pump_backend_output(stream, pipe.get(), log, *channel);
  if (!pumped) append_backend_log(log, kHostTag, std::string(traits.failure_note) + pumped.error());
  // Also reached after a read error; otherwise receive_remaining would wait until its deadline.
  channel->close_sender();
}

}  // namespace

Status pump_backend_output(OutputStream stream, int fd, const SharedBackendLog& log,
                           OutputChannel& channel) {
  const StreamTraits traits = traits_of(stream);
  char buffer[kReadBuffer];
  std::string pending;
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return make_error(std::strerror(errno));
    if (count == 0) break;
    // Only the new bytes are searched, so a line of megabytes costs one pass.
    std::size_t search = pending.size();
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t start = 0;
    // With "ab" pending and "c\nd" read, the search starts at 2, "abc\n" is delivered and "d" is
    // left for the next read.
    for (std::size_t end; (end = pending.find('\n', search)) != std::string::npos; search = start) {
      deliver(traits, std::string_view(pending).substr(start, end + 1 - start), log, channel);
      start = end + 1;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) deliver(traits, pending, log, channel);
  return Status::success();
}

void start_output_readers(platform::UniqueFd stdout_pipe, platform::UniqueFd stderr_pipe,
                          const SharedBackendLog& log, const std::shared_ptr<OutputChannel>& channel) {
  // Both sides open before either thread starts. Otherwise a quick reader could bring the count
  // back to 0 while the other stream still has lines.
  channel->open_sender();
  channel->open_sender();
  std::thread(run_output_reader, OutputStream::Stdout, std::move(stdout_pipe), log, channel).detach();
  std::thread(run_output_reader, OutputStream::Stderr, std::move(stderr_pipe), log, channel).detach();
}

}  // namespace morvane::backend
