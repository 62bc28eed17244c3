/*
 * Sends plain HTTP requests over one reused curl handle, set up once for direct connections
 * without redirects. Both request kinds set their own options and then share perform, which turns
 * a failed transfer into an error text. Options stay on the handle between calls, so a client
 * serves one request at a time.
 */
#include "backend/loopback_http.h"

#include <curl/curl.h>

#include <mutex>

namespace morvane::backend {

namespace {

struct BodySink {
  std::string& bytes;
  std::size_t max_bytes;
  bool too_long = false;
};

// Returning less than was offered makes libcurl abort the transfer. With a limit of 10 and 8 bytes
// kept, a chunk of 4 is refused whole and too_long tells this stop from a network failure.
size_t keep_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t bytes = size * count;
  if (sink->bytes.size() + bytes > sink->max_bytes) {
    sink->too_long = true;
    return 0;
  }
  sink->bytes.append(data, bytes);
  return bytes;
}

size_t drop_body(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

std::unique_ptr<LoopbackClient> LoopbackClient::create(std::chrono::milliseconds timeout) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return nullptr;
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Keeps proxy settings in the environment from diverting the requests.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  return std::unique_ptr<LoopbackClient>(new LoopbackClient(curl));
}

LoopbackClient::~LoopbackClient() { curl_easy_cleanup(curl_); }

Result<long> LoopbackClient::perform(const std::string& url) {
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(curl_);
  // The buffer is on this stack frame while the handle lives on, so it is detached before
  // returning.
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) return make_error(error[0] != '\0' ? error : curl_easy_strerror(code));
  return status;
}

Result<LoopbackAnswer> LoopbackClient::get(const std::string& url, std::size_t max_body) {
  LoopbackAnswer answer;
  BodySink sink{answer.body, max_body};
  // Also switches the handle back after an earlier POST.
  curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, keep_body);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
  auto status = perform(url);
  // Checked before the status, because the deliberate abort makes perform report an error although
  // the server did answer.
  if (sink.too_long) {
    answer.status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body_too_long = true;
    return answer;
  }
  if (!status) return std::move(status).take_error();
  answer.status = *status;
  return answer;
}

Result<long> LoopbackClient::post_empty(const std::string& url) {
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, "");
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, 0L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, drop_body);
  // Without this libcurl would add a form content type to the empty body.
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type:");
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
  auto status = perform(url);
  // The handle keeps a pointer to the list, so it is detached before the list is freed.
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  return status;
}

std::string loopback_base_url(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace morvane::backend
