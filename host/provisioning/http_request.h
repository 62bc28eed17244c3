// One HTTP GET through libcurl, set up the way every provisioning request
// is: only http and https, never a redirect from https to http, at most ten
// redirects, certificate checks left on, no proxy for loopback, and the
// download request headers.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace morvane::provisioning {

// "User-Agent", "Accept" and, when a download token is configured and the
// address is https or loopback, "Authorization". A redirect to another
// host, port or scheme drops the token (libcurl never forwards it).
std::vector<std::string> download_request_headers(const std::string& url);

bool is_loopback_url(const std::string& url);

class HttpRequest {
 public:
  // Nothing when libcurl cannot make a handle.
  static std::unique_ptr<HttpRequest> create(const std::string& url,
                                             std::chrono::milliseconds timeout);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  CURL* handle() const { return curl_; }
  void add_header(const std::string& line);
  // Runs the transfer; the cause when it did not complete.
  std::optional<std::string> perform();
  // The final response's status, 0 when none arrived.
  long status() const;

 private:
  HttpRequest() = default;

  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
  char error_[CURL_ERROR_SIZE] = {};
};

// The cause text for a client that could not be made.
inline constexpr const char* kClientUnavailable = "libcurl nao criou o cliente HTTP";

// A whole GET body of at most `max_bytes` (a longer body is a failed read),
// for manifests and signatures. Nothing when no client could be made.
struct HttpGetOutcome {
  std::optional<std::string> send_error;  // no response
  long status = 0;
  std::optional<std::string> read_error;  // response, but its body failed
  std::string body;
};
std::optional<HttpGetOutcome> http_get(const std::string& url, std::chrono::milliseconds timeout,
                                       std::size_t max_bytes);

}  // namespace morvane::provisioning
