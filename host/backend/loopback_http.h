// The host's own requests to its backend on the loopback address: a fresh
// client per request with a total time-out, no proxy, no redirects, no
// signals, and no headers of ours.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "result.h"

namespace morvane::backend {

struct LoopbackAnswer {
  long status = 0;
  std::string body;
  // Set when the answer's body was longer than the client takes.
  bool body_too_long = false;
};

class LoopbackClient {
 public:
  // Nothing when libcurl cannot make a handle.
  static std::unique_ptr<LoopbackClient> create(std::chrono::milliseconds timeout);
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  // The answer, or the client's error text when none arrived whole.
  Result<LoopbackAnswer> get(const std::string& url, std::size_t max_body);
  // A POST without a body; the answer is not read.
  Result<long> post_empty(const std::string& url);

 private:
  explicit LoopbackClient(CURL* curl) : curl_(curl) {}
  Result<long> perform(const std::string& url);

  CURL* curl_;
};

std::string loopback_base_url(std::uint16_t port);

}  // namespace morvane::backend
