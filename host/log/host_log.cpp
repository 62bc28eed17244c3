/*
 * Sets up the process's spdlog loggers over one shared list of sinks: standard output and, if it
 * opens, the capped file. Installing stores the list and drops the old loggers; host_logger then
 * builds a logger from that list on a target's first request and finds it in spdlog's registry
 * afterwards. end_process flushes the same list before leaving.
 */
#include "log/host_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "log/capped_file_sink.h"

namespace morvane::log {

namespace {

class LevelName final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& message, const std::tm&,
              spdlog::memory_buf_t& out) override {
    const std::string_view name = level_name(message.level);
    out.append(name.data(), name.data() + name.size());
  }

  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelName>();
  }

 private:
  static std::string_view level_name(spdlog::level::level_enum level) {
    switch (level) {
      case spdlog::level::critical:
      case spdlog::level::err: return "ERROR";
      case spdlog::level::warn: return "WARN";
      case spdlog::level::info: return "INFO";
      case spdlog::level::debug: return "DEBUG";
      default: return "TRACE";
    }
  }
};

std::mutex sinks_mutex;
std::vector<spdlog::sink_ptr> installed_sinks;

}  // namespace

std::unique_ptr<spdlog::formatter> host_log_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  // The flag has to be known before the pattern is set, as set_pattern compiles the pattern there
  // and then.
  formatter->add_flag<LevelName>('*').set_pattern("[%Y-%m-%d][%H:%M:%S][%n][%*] %v");
  return formatter;
}

Status install_host_log(const std::filesystem::path& log_dir, std::string_view file_name) {
  std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stdout_sink_mt>()};
  if (!log_dir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(log_dir, error);
    auto file = std::make_shared<CappedFileSink>(log_dir / std::string(file_name), kHostLogCap);
    if (file->is_open()) sinks.push_back(file);
  }
  for (auto& sink : sinks) sink->set_formatter(host_log_formatter());
  {
    // The block releases the mutex before host_logger takes it again; std::mutex is not recursive,
    // so holding on would deadlock. drop_all makes the next request build a logger on the new
    // sinks.
    std::lock_guard lock(sinks_mutex);
    installed_sinks = sinks;
    spdlog::drop_all();
  }
  auto logger = host_logger(kHostTarget);
  spdlog::set_default_logger(logger);
  spdlog::set_level(spdlog::level::info);
  return Status::success();
}

std::shared_ptr<spdlog::logger> host_logger(std::string_view target) {
  const std::string name(target);
  std::lock_guard lock(sinks_mutex);
  // Lookup and registration share one lock: two threads that both missed would register the same
  // name twice, and spdlog throws on that.
  if (auto existing = spdlog::get(name)) return existing;
  auto logger =
      std::make_shared<spdlog::logger>(name, installed_sinks.begin(), installed_sinks.end());
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  spdlog::register_logger(logger);
  return logger;
}

void end_process(int code) {
  {
    std::lock_guard lock(sinks_mutex);
    for (auto& sink : installed_sinks) sink->flush();
  }
  // _Exit need not write out stdio buffers, so it is done here.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace morvane::log
