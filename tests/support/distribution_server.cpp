/*
 * Answers HTTP requests from a folder or from scripted answers, with one accepting thread and one
 * detached thread per connection. Each connection carries a single request: serve() reads its
 * headers, records it, takes the next answer, then sends a head and perhaps a body before the
 * socket is closed. The mutex guards the answers, the recorded requests and the count of active
 * connections. Waits are cut into short slices that check stopping_, which lets the destructor end
 * them and wait for the count to reach zero.
 */
#include "distribution_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace morvane::test_support {

namespace {

// Checked before each read of up to 4096 bytes, so a request can pass it by slightly less than one
// read.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr std::size_t kSendChunk = 16 * 1024;

std::string lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Opening a directory as a stream can succeed on Linux, hence the second test. An empty file
  // gives an empty string, not nullopt, so it is still served.
  if (!file || std::filesystem::is_directory(path)) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// "bytes=N-" (an end, if any, is ignored: the rest of the file is sent).
std::optional<std::uint64_t> range_start(const std::optional<std::string>& range) {
  if (!range || !range->starts_with("bytes=")) return std::nullopt;
  try {
    // stoull stops at the first character that is not a digit: "bytes=100-199" gives 100. Text
    // without a number, or one too large, throws and counts as no range.
    return std::stoull(range->substr(6));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

nlohmann::json or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

DistributionServer::DistributionServer(std::filesystem::path root,
                                       std::filesystem::path request_log, std::uint16_t port)
    : root_(std::move(root)), request_log_(std::move(request_log)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0) {
    throw std::runtime_error("the distribution server cannot listen");
  }
  // With port 0 the kernel picks the port at bind, so the real number has to be read back before
  // url() can use it.
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, once the socket listens and port_ is set, since the thread uses this object at
  // once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters. Joining the acceptor first means no connection can be added to active_
// afterwards; waiting for zero then keeps the object alive for the detached threads, which hold a
// bare `this`.
DistributionServer::~DistributionServer() {
  stopping_ = true;
  acceptor_.join();
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return active_ == 0; });
  ::close(listener_);
}

std::string DistributionServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void DistributionServer::set_default(ServedAnswer answer) {
  std::lock_guard lock(mutex_);
  default_answer_ = std::move(answer);
}

void DistributionServer::queue(ServedAnswer answer) {
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(answer));
}

std::vector<RecordedRequest> DistributionServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Queued answers are used once, first in first out; the default is copied and stays. With parallel
// connections, the order in which they reach this lock decides who gets which answer.
ServedAnswer DistributionServer::next_answer() {
  std::lock_guard lock(mutex_);
  if (queued_.empty()) return default_answer_;
  ServedAnswer answer = std::move(queued_.front());
  queued_.pop_front();
  return answer;
}

void DistributionServer::record(const RecordedRequest& request) {
  // The lock also covers the file write, so log lines from parallel connections do not mix. The
  // stream closes on return, which flushes the line.
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (request_log_.empty()) return;
  std::ofstream log(request_log_, std::ios::app);
  log << nlohmann::json{{"method", request.method},
                        {"path", request.path},
                        {"range", or_null(request.range)},
                        {"authorization", or_null(request.authorization)}}
             .dump()
      << "\n";
}

void DistributionServer::accept_loop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // A plain accept could block forever; waking every 50 ms lets the loop notice stopping_.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    {
      // Counted before the thread exists; counting inside it would let the destructor see zero
      // while a connection was about to start.
      std::lock_guard lock(mutex_);
      ++active_;
    }
    std::thread([this, client] {
      serve(client);
      ::close(client);
      // Notifying under the lock keeps the destructor from leaving its wait, and destroying
      // finished_, before notify_all returns.
      std::lock_guard lock(mutex_);
      --active_;
      finished_.notify_all();
    }).detach();
  }
}

bool DistributionServer::send_all(int client, std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopping_) return false;
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a departed client
    // an error here instead of a SIGPIPE that would end the process.
    const ssize_t sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool DistributionServer::send_body(int client, const ServedAnswer& answer,
                                   const std::string& body) {
  std::uint64_t sent = 0;
  const auto started = std::chrono::steady_clock::now();
  std::size_t offset = 0;
  while (true) {
    if (offset == body.size()) {
      // An empty endless body must stop here too, or the loop would spin without sending anything.
      if (!answer.endless || body.empty()) return true;
      offset = 0;
    }
    std::size_t chunk = std::min(kSendChunk, body.size() - offset);
    if (answer.bytes_per_second > 0) {
      // A throttled chunk is a fiftieth of a second of data: 100000 bytes per second gives 2000.
      // The minimum of 1 keeps rates below 50 moving.
      chunk = std::min<std::size_t>(chunk, std::max<std::uint64_t>(1, answer.bytes_per_second / 50));
    }
    if (answer.drop_after) {
      if (sent >= *answer.drop_after) return false;
      // The last chunk is trimmed to end exactly at the limit: with drop_after 20000 and no
      // throttle, 16384 bytes go out, then 3616, then the connection ends.
      chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, *answer.drop_after - sent));
    }
    if (!send_all(client, std::string_view(body).substr(offset, chunk))) return false;
    offset += chunk;
    sent += chunk;
    if (answer.bytes_per_second > 0) {
      // Due times count from the start, not from the last chunk, so oversleeping does not add up:
      // 50000 bytes at 100000 per second are due at 500 ms.
      const auto due = started + std::chrono::microseconds(sent * 1'000'000 / answer.bytes_per_second);
      while (std::chrono::steady_clock::now() < due) {
        if (stopping_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
}

void DistributionServer::serve(int client) {
  std::string request;
  char buffer[4096];
  // Reads up to the blank line after the headers. A client that leaves before that is neither
  // recorded nor answered.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
    pollfd waiting{client, POLLIN, 0};
    if (stopping_) return;
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const ssize_t received = ::recv(client, buffer, sizeof buffer, 0);
    if (received <= 0) return;
    request.append(buffer, static_cast<std::size_t>(received));
  }
  RecordedRequest recorded;
  const std::size_t line_end = request.find("\r\n");
  const std::string line = request.substr(0, line_end);
  const std::size_t first_space = line.find(' ');
  const std::size_t second_space = line.find(' ', first_space + 1);
  recorded.method = line.substr(0, first_space);
  recorded.path = line.substr(first_space + 1, second_space - first_space - 1);
  for (std::size_t at = line_end + 2; at < request.size();) {
    const std::size_t end = request.find("\r\n", at);
    // A line end right at the start of a line is the blank line that closes the headers.
    if (end == std::string::npos || end == at) break;
    const std::string header = request.substr(at, end - at);
    const std::size_t colon = header.find(':');
    if (colon != std::string::npos) {
      // Header names are case-insensitive in HTTP, so they are lowered before comparing; values
      // keep their case.
      const std::string name = lower(header.substr(0, colon));
      std::string value = header.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      if (name == "range") recorded.range = value;
      if (name == "authorization") recorded.authorization = value;
    }
    at = end + 2;
  }
  // Recorded before any answer goes out, so a client that has its response will find its request
  // in requests().
  record(recorded);

  const ServedAnswer answer = next_answer();
  if (answer.header_delay.count() > 0) {
    const auto due = std::chrono::steady_clock::now() + answer.header_delay;
    while (std::chrono::steady_clock::now() < due) {
      if (stopping_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (!answer.raw.empty()) {
    send_all(client, answer.raw);
    return;
  }

  int status = answer.status;
  std::string body = answer.body;
  std::string extra_headers;
  if (status != 0) {
    if (!answer.location.empty()) extra_headers += "Location: " + answer.location + "\r\n";
  } else {
    std::string path = recorded.path.substr(0, recorded.path.find('?'));
    std::optional<std::string> file;
    // A path holding ".." is treated as a missing file. The leading slash is dropped because
    // joining root_ with "/a" would give the absolute path /a.
    if (path.find("..") == std::string::npos) file = read_file(root_ / path.substr(1));
    const std::optional<std::uint64_t> asked = range_start(recorded.range);
    if (!file) {
      status = 404;
      body = "not found";
    } else if (answer.range_start || (asked && answer.honour_range)) {
      const std::uint64_t start = answer.range_start.value_or(*asked);
      if (start >= file->size()) {
        status = 416;
        body.clear();
        extra_headers += "Content-Range: bytes */" + std::to_string(file->size()) + "\r\n";
      } else {
        status = 206;
        body = file->substr(start);
        extra_headers += "Content-Range: bytes " + std::to_string(start) + "-" +
                         std::to_string(file->size() - 1) + "/" + std::to_string(file->size()) +
                         "\r\n";
      }
    } else {
      status = 200;
      body = std::move(*file);
    }
  }
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  // An endless body has no true length, so none is sent unless one is claimed; the client then
  // reads until the connection closes.
  if (!answer.endless || answer.content_length) {
    head += "Content-Length: " + std::to_string(answer.content_length.value_or(body.size())) + "\r\n";
  }
  head += extra_headers + "Connection: close\r\n\r\n";
  if (!send_all(client, head)) return;
  if (recorded.method != "HEAD") send_body(client, answer, body);
}

}  // namespace morvane::test_support
