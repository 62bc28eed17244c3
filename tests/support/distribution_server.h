// A distribution server for tests on the loopback address, over plain
// sockets so that it can misbehave exactly: it serves a folder with or
// without ranges, answers a fixed status or a redirect, drops the
// connection after some bytes, throttles, delays its headers, sends bodies
// that never end or raw garbage, and records every request.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace morvane::test_support {

// How one request is answered. The default serves the file asked for.
struct ServedAnswer {
  int status = 0;                 // a fixed status with `body`, or 0 to serve the file
  std::string body;               // the body of a fixed status
  std::string location;           // "Location" of a fixed 3xx status
  bool honour_range = true;       // false: a ranged request gets 200 and the whole file
  std::optional<std::uint64_t> range_start;     // answer 206 from here, whatever was asked
  std::optional<std::uint64_t> drop_after;      // close after this many body bytes
  std::optional<std::uint64_t> content_length;  // the length to claim, true or not
  bool endless = false;                         // repeat the body until the client leaves
  std::uint64_t bytes_per_second = 0;           // 0: as fast as the socket takes it
  std::chrono::milliseconds header_delay{0};
  std::string raw;  // sent instead of any response, then the connection closes
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::optional<std::string> range;
  std::optional<std::string> authorization;
};

class DistributionServer {
 public:
  // Listens on 127.0.0.1 (`port` 0: any free port). With a log path, each
  // request is also appended there as one JSON line.
  explicit DistributionServer(std::filesystem::path root, std::filesystem::path request_log = {},
                              std::uint16_t port = 0);
  ~DistributionServer();
  DistributionServer(const DistributionServer&) = delete;
  DistributionServer& operator=(const DistributionServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:{port}{path}".
  std::string url(std::string_view path) const;

  // The answer for requests that find no queued one.
  void set_default(ServedAnswer answer);
  // The next request, whatever its path, gets this answer.
  void queue(ServedAnswer answer);
  std::vector<RecordedRequest> requests() const;

 private:
  void accept_loop();
  void serve(int client);
  ServedAnswer next_answer();
  void record(const RecordedRequest& request);
  bool send_all(int client, std::string_view bytes);
  bool send_body(int client, const ServedAnswer& answer, const std::string& body);

  std::filesystem::path root_;
  std::filesystem::path request_log_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  ServedAnswer default_answer_;
  std::deque<ServedAnswer> queued_;
  std::vector<RecordedRequest> requests_;
  int active_ = 0;  // connections being served
  std::condition_variable finished_;
  std::thread acceptor_;
};

}  // namespace morvane::test_support
