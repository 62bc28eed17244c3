/*
 * Runs provisioning GETs through libcurl, either whole into memory with a size cap or through a
 * request handle that the caller configures further. Creation parses the address once to choose
 * the redirect and proxy rules, then adds the headers, including the token where the address
 * permits it. The caller sets its write callback before performing the transfer and reads the
 * status afterwards. The capped GET follows that order itself and sorts a failure into one without
 * a final response and one while reading the body.
 */
#include "provisioning/http_request.h"

#include <mutex>
#include <string_view>

#include "platform/environment.h"
#include "platform/loopback_host.h"
#include "provisioning/text.h"
#include "text/utf8.h"

namespace morvane::provisioning {

namespace {

using platform::is_loopback_host;

constexpr long kMaxRedirects = 10;

void init_curl_once() {
  // Global setup must finish before the first handle is made, and call_once makes concurrent first
  // requests wait for it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

std::optional<UrlParts> parse_url(const std::string& url) {
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::nullopt;
  std::optional<UrlParts> parts;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    // Both start as null so that they can be freed even when the first lookup fails and the second
    // never runs.
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      parts = UrlParts{scheme, host};
    }
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(handle);
  return parts;
}

// The token of the first variable that is set with a Unicode value, even a
// blank one, trimmed.
std::string download_token() {
  // A blank value still ends the search: with "  " in the first variable and "abc" in the second,
  // the token is empty and no Authorization header is sent.
  for (const char* name : {"MORVANE_BACKEND_RUNTIME_BEARER", "MORVANE_MODEL_DOWNLOAD_BEARER"}) {
    const std::optional<std::string> value = platform::Environment::get(name);
    if (value && text::is_utf8(*value)) return std::string(trim(*value));
  }
  return {};
}

struct CappedBody {
  std::string& bytes;
  std::size_t max_bytes;
  bool too_long = false;
};

// Returning fewer bytes than were offered makes libcurl abort the transfer. With a cap of 10 and 8
// bytes held, a block of 4 is refused whole and the body stays at 8.
size_t append_body(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<CappedBody*>(user);
  const std::size_t bytes = size * count;
  if (body->bytes.size() + bytes > body->max_bytes) {
    body->too_long = true;
    return 0;
  }
  body->bytes.append(data, bytes);
  return bytes;
}

}  // namespace

bool is_loopback_url(const std::string& url) {
  const std::optional<UrlParts> parts = parse_url(url);
  return parts && is_loopback_host(parts->host);
}

std::vector<std::string> download_request_headers(const std::string& url) {
  std::vector<std::string> headers = {
      std::string("User-Agent: Morvane/0.1 (+") + MORVANE_PRODUCT_WEB_PAGE + ")",
      "Accept: application/json,application/zip,application/octet-stream,*/*"};
  const std::string token = download_token();
  const std::optional<UrlParts> parts = parse_url(url);
  // An address that does not parse counts as unprotected, and so does plain http to a host other
  // than loopback.
  const bool protected_channel =
      parts && (parts->scheme == "https" || is_loopback_host(parts->host));
  if (!token.empty() && protected_channel) headers.push_back("Authorization: Bearer " + token);
  return headers;
}

std::unique_ptr<HttpRequest> HttpRequest::create(const std::string& url,
                                                 std::chrono::milliseconds timeout) {
  init_curl_once();
  std::unique_ptr<HttpRequest> request(new HttpRequest());
  request->curl_ = curl_easy_init();
  if (request->curl_ == nullptr) return nullptr;
  CURL* curl = request->curl_;
  const std::optional<UrlParts> parts = parse_url(url);
  const bool https = parts && parts->scheme == "https";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // libcurl keeps this pointer rather than a copy, so the buffer lives in the request object,
  // which cannot be copied and stays at one heap address.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, request->error_);
  // Keeps libcurl from using signals for its timeouts, which is needed when transfers run on
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // The rule depends on the first address: one that starts as https may only be redirected to
  // https, while an http one may move to either.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  // The limit covers the whole transfer, body included, not just the connection.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  if (parts && is_loopback_host(parts->host)) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  for (const std::string& line : download_request_headers(url)) request->add_header(line);
  return request;
}

HttpRequest::~HttpRequest() {
  // The handle goes first because it still refers to the header list.
  if (curl_ != nullptr) curl_easy_cleanup(curl_);
  curl_slist_free_all(headers_);
}

void HttpRequest::add_header(const std::string& line) {
  // The first append turns the null list into a real one, so the head is stored and set on the
  // handle again each time.
  headers_ = curl_slist_append(headers_, line.c_str());
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
}

std::optional<std::string> HttpRequest::perform() {
  error_[0] = '\0';
  const CURLcode code = curl_easy_perform(curl_);
  if (code == CURLE_OK) return std::nullopt;
  // The buffer holds the detailed cause when libcurl wrote one; otherwise the general text for the
  // code is used.
  return error_[0] != '\0' ? std::string(error_) : std::string(curl_easy_strerror(code));
}

long HttpRequest::status() const {
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::optional<HttpGetOutcome> http_get(const std::string& url, std::chrono::milliseconds timeout,
                                       std::size_t max_bytes) {
  std::unique_ptr<HttpRequest> request = HttpRequest::create(url, timeout);
  if (!request) return std::nullopt;
  HttpGetOutcome outcome;
  // The sink refers to the outcome's own body, so bytes land there directly and the outcome must
  // outlive the transfer.
  CappedBody sink{outcome.body, max_bytes};
  curl_easy_setopt(request->handle(), CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(request->handle(), CURLOPT_WRITEDATA, &sink);
  std::optional<std::string> error = request->perform();
  outcome.status = request->status();
  // A redirect status left after an error means that no final response came, as when an eleventh
  // redirect is refused. A 404 whose body arrives is no error here: it returns with status 404 and
  // both causes empty.
  if (error && (outcome.status == 0 || (outcome.status >= 300 && outcome.status < 400))) {
    outcome.send_error = std::move(error);
  } else if (error) {
    // Without the flag the cause would be libcurl's general write error, which does not mention
    // the limit.
    outcome.read_error = sink.too_long
                             ? "corpo maior que " + std::to_string(max_bytes) + " bytes"
                             : std::move(*error);
  }
  return outcome;
}

}  // namespace morvane::provisioning
