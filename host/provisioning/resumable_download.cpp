/*
 * Brings one source into a destination file, by copying when it is local and otherwise over HTTP
 * with resumption. download_with_resume picks the way; HttpDownload then repeats attempt() until
 * it yields a final Status, asking plan_download_retry after each Retry whether to wait or give
 * up. Within an attempt, BodyWriter takes libcurl's callbacks and writes the body to disk. The
 * destination's size is the state that carries over: each attempt measures it again to choose the
 * range, and RetryState compares it with the best size so far to tell progress from standstill.
 */
#include "provisioning/resumable_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <variant>

#include "provisioning/http_request.h"
#include "provisioning/text.h"

namespace morvane::provisioning {

namespace fs = std::filesystem;

namespace {

constexpr long kBodyChunkBytes = 1'048'576;
// Upper bound for the doubling pause in plan_download_retry.
constexpr std::uint64_t kMaxPauseSeconds = 30;
// The seventh try in a row without progress ends the call, so at most six pauses pass in a row
// without growth being seen.
constexpr std::uint32_t kMaxTriesWithoutProgress = 7;


std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  // Tests against the room left above a, since a + b itself would wrap around before it could be
  // compared.
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                            : a + b;
}

// A missing or unreadable file counts as empty, which is what a download about to start needs.
// Where the difference matters, readable_size keeps the two apart.
std::uint64_t size_or_zero(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

std::optional<std::uint64_t> readable_size(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

void sleep_for(const DownloadTimings& timings, std::chrono::seconds pause) {
  if (timings.sleep) {
    timings.sleep(pause);
  } else {
    std::this_thread::sleep_for(pause);
  }
}

std::chrono::steady_clock::time_point now(const DownloadTimings& timings) {
  // The steady clock is unaffected by changes of the system time, so the progress interval cannot
  // jump.
  return timings.now ? timings.now() : std::chrono::steady_clock::now();
}

// The start of a "Content-Range: bytes START-END/TOTAL" header line.
std::optional<std::uint64_t> content_range_start(std::string_view line) {
  constexpr std::string_view kName = "content-range:";
  if (line.size() < kName.size()) return std::nullopt;
  // Header names are case-insensitive, and servers differ in how they write this one.
  for (std::size_t i = 0; i < kName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return std::nullopt;
  }
  std::string_view rest = trim(line.substr(kName.size()));
  if (!rest.starts_with("bytes ")) return std::nullopt;
  rest.remove_prefix(6);
  std::uint64_t start = 0;
  std::size_t digits = 0;
  for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
    const std::uint64_t d = static_cast<std::uint64_t>(rest[digits] - '0');
    // Checked before multiplying. 18446744073709551615 still passes, as its last step compares
    // 1844674407370955161 with (max - 5) / 10, the same number. A final 6 lowers that limit by one
    // and is refused.
    if (start > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    start = start * 10 + d;
  }
  if (digits == 0 || digits >= rest.size() || rest[digits] != '-') return std::nullopt;
  return start;
}

// What a failed attempt leads to: a retry with this message, or the end of
// the call.
struct Retry {
  // Becomes the beginning of the final error if plan_download_retry decides to stop.
  std::string message;
};
using AttemptOutcome = std::variant<Status, Retry>;

// Receives one response: decides at the first body byte (or at the end, for
// an empty body) whether the destination is appended to, restarted or left
// alone, and writes the body straight into it.
class BodyWriter {
 public:
  BodyWriter(ProgressSink& progress, const std::string& source, const fs::path& destination,
             std::uint64_t existing, std::optional<std::uint64_t> expected,
             const DownloadTimings& timings)
      : progress_(progress),
        source_(source),
        destination_(destination),
        existing_(existing),
        expected_(expected),
        timings_(timings) {}
  ~BodyWriter() {
    // Runs when attempt() returns, so the file is still open while its size is judged. That size
    // is right all the same, because ::write leaves nothing in a buffer of this process.
    if (fd_ >= 0) ::close(fd_);
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<BodyWriter*>(user);
    const std::string_view line(data, size * count);
    // One transfer can deliver several header blocks, for example across redirects. A range from
    // an earlier block must not be taken for that of the last response.
    if (line.starts_with("HTTP/")) self->range_start_.reset();  // a new response begins
    if (std::optional<std::uint64_t> start = content_range_start(line)) self->range_start_ = start;
    return size * count;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<BodyWriter*>(user);
    // libcurl aborts the transfer when the callback returns a count other than the one it was
    // given, so 0 is how write() stops it.
    return self->write(data, size * count) ? size * count : 0;
  }

  void attach(HttpRequest& request) {
    // Needed by write(), which asks the request for its status; attach must therefore come before
    // perform.
    request_ = &request;
    CURL* curl = request.handle();
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kBodyChunkBytes);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  }

  // Opens the destination as the status asks, once. False when it failed
  // or the answer was refused; the outcome says why.
  bool open_for(long status) {
    // The first call decides for the whole response. Later chunks, and the call after the
    // transfer, just learn whether a file is open, so the destination is not truncated a second
    // time.
    if (decided_) return fd_ >= 0;
    decided_ = true;
    // Error pages are kept out of the destination, and a partial file survives them.
    if (status != 200 && status != 206) return false;
    // An absent or unreadable Content-Range also counts as a mismatch, because an empty optional
    // is unequal to any number. With 600 bytes present, a range starting at 500 would write 100
    // bytes twice.
    if (status == 206 && range_start_ != existing_) {
      // A range that does not continue the file: start the file afresh.
      misplaced_range_ = true;
      // Opened just to empty the file. The next attempt then finds size 0 and sends no Range
      // header.
      const int fd = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) outcome_ = create_failure();
      if (fd >= 0) ::close(fd);
      return false;
    }
    if (status == 206 && existing_ > 0) {
      fd_ = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd_ < 0) {
        outcome_ = Status(make_error("Falha ao abrir arquivo temporario de runtime " +
                                     quoted_path(destination_) +
                                     " para retomar download: " + std::strerror(errno)));
        return false;
      }
    } else {
      // Reached by a 200, where the server sends the file from its beginning even if a range was
      // asked for, and by a 206 that starts at 0. Appending a full body to a partial file would
      // corrupt it.
      fd_ = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd_ < 0) {
        outcome_ = create_failure();
        return false;
      }
      // The old bytes are gone, so the total must count from zero: with 600 bytes on disk and a
      // 200 answer, progress restarts at 0.
      existing_ = 0;
    }
    // The first progress event of the body comes one full interval after this moment.
    last_event_ = now(timings_);
    return true;
  }

  std::uint64_t existing() const { return existing_; }
  std::uint64_t written() const { return written_; }
  bool misplaced_range() const { return misplaced_range_; }
  bool passed_expected_size() const { return passed_expected_; }
  // A failure that ends the whole call (open or write).
  const std::optional<Status>& outcome() const { return outcome_; }

 private:
  Status create_failure() const {
    return make_error("Falha ao criar arquivo temporario de runtime " + quoted_path(destination_) +
                      ": " + std::strerror(errno));
  }

  bool write(const char* data, std::size_t bytes) {
    // The body of another status is read and dropped; a refused one stops.
    if (!open_for(request_->status())) return !outcome_ && !misplaced_range_;
    std::size_t done = 0;
    while (done < bytes) {
      const ssize_t n = ::write(fd_, data + done, bytes - done);
      // A signal interrupted the call before it wrote anything, so the same range is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        outcome_ = Status(make_error("Falha ao gravar download do runtime para " +
                                     quoted_path(destination_) + ": " + std::strerror(errno)));
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    written_ = add_saturating(written_, bytes);
    const std::uint64_t present = add_saturating(existing_, written_);
    const auto at = now(timings_);
    if (at - last_event_ >= timings_.progress_interval) {
      emit_download_progress(progress_, "downloading", present, expected_,
                             "Baixando backend local.", source_);
      last_event_ = at;
    }
    // An endless or lying body stops as soon as it passes the expected size.
    if (expected_ && present > *expected_) {
      // The chunk is already on disk: with 100 expected and 90 present, a chunk of 20 leaves a
      // file of 110 bytes. body_ended finds that size and removes the file.
      passed_expected_ = true;
      return false;
    }
    return true;
  }

  ProgressSink& progress_;
  // The references belong to the HttpDownload or its caller, which outlive the writer's single
  // attempt.
  const std::string& source_;
  const fs::path& destination_;
  // Bytes kept from earlier attempts, set to 0 when the file is restarted. Together with written_
  // it gives the total on disk.
  std::uint64_t existing_;
  std::optional<std::uint64_t> expected_;
  const DownloadTimings& timings_;
  HttpRequest* request_ = nullptr;
  std::optional<std::uint64_t> range_start_;
  bool decided_ = false;
  int fd_ = -1;
  bool misplaced_range_ = false;
  bool passed_expected_ = false;
  std::uint64_t written_ = 0;
  // Set for local failures that another request would not cure. attempt() looks at it before the
  // transfer's own error.
  std::optional<Status> outcome_;
  std::chrono::steady_clock::time_point last_event_;
};

// The best size only grows within a call, also when a rejected file is
// deleted: a server that keeps sending a short or oversized file then runs
// out of tries instead of counting each fresh copy as progress for ever.
class HttpDownload {
 public:
  HttpDownload(ProgressSink& progress, std::string source, const fs::path& destination,
               std::optional<std::uint64_t> expected, const DownloadTimings& timings)
      : progress_(progress),
        source_(std::move(source)),
        destination_(destination),
        expected_(expected),
        timings_(timings) {
    // What an earlier call left on disk is the starting mark, so it does not count as progress of
    // this one.
    state_.best_size = size_or_zero(destination);
  }

  Status run() {
    while (true) {
      AttemptOutcome outcome = attempt();
      // A Status ends the loop whether it is success or failure; only a Retry goes on to the
      // planning step.
      if (auto* done = std::get_if<Status>(&outcome)) return std::move(*done);
      std::optional<std::string> final_message = plan_download_retry(
          progress_, destination_, expected_, state_, std::get<Retry>(outcome).message, timings_);
      if (final_message) return make_error(std::move(*final_message));
    }
  }

 private:
  void emit(const char* status, std::uint64_t downloaded, const char* message) {
    emit_download_progress(progress_, status, downloaded, expected_, message, source_);
  }

  AttemptOutcome attempt() {
    std::uint64_t existing = size_or_zero(destination_);
    emit("downloading", existing,
         existing > 0 ? "Retomando download do backend local." : "Baixando backend local.");
    // Settled by size alone, without a request: a file that is already complete has no range left
    // to ask for.
    if (expected_ && existing == *expected_) {
      emit("completed", *expected_, "Download do backend local concluido.");
      return Status::success();
    }
    // A file that is too long cannot be continued, so it is removed and the download starts from
    // zero.
    if (expected_ && existing > *expected_) {
      std::error_code error;
      fs::remove(destination_, error);
      if (error) {
        return Status(make_error("Falha ao limpar runtime parcial " + quoted_path(destination_) +
                                 " com tamanho maior que o esperado: " + error.message()));
      }
      existing = 0;
    }

    std::unique_ptr<HttpRequest> request = HttpRequest::create(source_, timings_.request_timeout);
    if (!request) {
      return Status(make_error(std::string("Falha ao criar cliente HTTP para runtime on-demand: ") +
                               kClientUnavailable));
    }
    // Open-ended range: with 600 bytes present it asks for "bytes=600-", which is everything from
    // the 601st byte on.
    if (existing > 0) request->add_header("Range: bytes=" + std::to_string(existing) + "-");
    BodyWriter body(progress_, source_, destination_, existing, expected_, timings_);
    body.attach(*request);
    std::optional<std::string> error = request->perform();
    const long status = request->status();
    // Comes first because a failed write also makes libcurl report an error, which would turn a
    // full disk into a series of retries.
    if (body.outcome()) return *body.outcome();
    // The abort was our own doing. With the error cleared, the flow reaches body_ended, which
    // deletes the oversized file and names both sizes.
    if (body.passed_expected_size()) error.reset();

    // Status 0 means that no response arrived. A 3xx together with an error means the transfer
    // broke off at a redirect, before a real answer, so it is retried like a lost connection. A
    // 3xx without an error falls through to the final HTTP failure.
    const bool answered = status != 0 && !(error && status >= 300 && status < 400);
    if (!answered) {
      return Retry{"Falha ao baixar runtime on-demand em " + quoted_text(source_) + ": " +
                   error.value_or("sem resposta")};
    }
    if (status == 200 || status == 206) {
      // An empty body never calls on_body, so the decision about the file is made here; after a
      // body this call changes nothing.
      body.open_for(status);
      if (body.outcome()) return *body.outcome();
      if (body.misplaced_range()) {
        return Retry{"Download do runtime on-demand retornou HTTP 206 com range inesperado em " +
                     quoted_text(source_) + "."};
      }
      // The bytes received so far stay in the file, and the next attempt continues after them.
      if (error) {
        return Retry{"Falha ao ler download do runtime em " + quoted_text(source_) + ": " + *error};
      }
      return body_ended(body.written());
    }
    if (status == 416) return range_refused();
    // Other statuses, such as 404 or 500, end the call at once without a retry.
    return Status(make_error("Download do runtime on-demand falhou em " + quoted_text(source_) +
                             " (HTTP " + std::to_string(status) + ")."));
  }

  // The server has nothing from the requested offset on. If the file has the expected size it is
  // complete; otherwise it is dropped, so that the next attempt asks for the whole file instead of
  // repeating the refused range.
  AttemptOutcome range_refused() {
    if (expected_ && readable_size(destination_) == expected_) return Status::success();
    std::error_code error;
    if (fs::exists(destination_, error)) {
      fs::remove(destination_, error);
      if (error) {
        return Status(make_error("Falha ao limpar runtime parcial invalido " +
                                 quoted_path(destination_) + " apos HTTP 416: " + error.message()));
      }
    }
    return Retry{"Download do runtime on-demand retornou HTTP 416 (range invalido) em " +
                 quoted_text(source_) + "."};
  }

  AttemptOutcome body_ended(std::uint64_t written) {
    // Also applies when the size is unknown, so an empty answer is not mistaken for a finished
    // download.
    if (written == 0) {
      return Retry{"Runtime on-demand nao recebeu bytes novos em " + quoted_text(source_) + "."};
    }
    const std::optional<std::uint64_t> measured = readable_size(destination_);
    const std::uint64_t current = measured.value_or(0);
    // A file past the expected size is thrown away below: it is no
    // progress, however far it got.
    const bool within_expected = !expected_ || current <= *expected_;
    // Growth is recorded here because the retry planning that follows sees an equal size and
    // counts a try. With a best of 0 and a body ending at 40 of 100 bytes, the best becomes 40 and
    // the tries 0, then planning raises them to 1 and pauses one second.
    if (measured && within_expected && current > state_.best_size) {
      state_.best_size = current;
      state_.tries_without_progress = 0;
      state_.pause_seconds = 1;
    }
    emit("downloading", current, "Baixando backend local.");
    // Without an expected size, a body that ended without an error is the only sign of
    // completeness there is.
    if (!expected_) return Status::success();
    if (current == *expected_) {
      emit("completed", *expected_, "Download do backend local concluido.");
      return Status::success();
    }
    if (current > *expected_) {
      std::error_code error;
      fs::remove(destination_, error);
      if (error) {
        return Status(make_error("Falha ao remover runtime com tamanho invalido " +
                                 quoted_path(destination_) + " (" + std::to_string(current) +
                                 " bytes): " + error.message()));
      }
      // The removed file leaves size 0, below the best size, so planning counts this as a try
      // without progress.
      return Retry{"Runtime on-demand excedeu tamanho esperado (" + std::to_string(current) +
                   " > " + std::to_string(*expected_) + ") ao baixar " + quoted_text(source_) + "."};
    }
    return Retry{"Runtime on-demand parcialmente baixado (" + std::to_string(current) + "/" +
                 std::to_string(*expected_) + " bytes) em " + quoted_text(source_) + "."};
  }

  ProgressSink& progress_;
  std::string source_;
  const fs::path& destination_;
  std::optional<std::uint64_t> expected_;
  const DownloadTimings& timings_;
  RetryState state_;
};

Status copy_local_source(ProgressSink& progress, const std::string& source,
                         const fs::path& local, const fs::path& destination,
                         std::optional<std::uint64_t> expected) {
  std::error_code error;
  fs::copy_file(local, destination, fs::copy_options::overwrite_existing, error);
  if (error) {
    return make_error("Falha ao copiar runtime local " + quoted_path(local) + " para " +
                      quoted_path(destination) + ": " + error.message());
  }
  // The size reported is measured on the finished copy.
  emit_download_progress(progress, "completed", size_or_zero(destination), expected,
                         "Runtime local do backend pronto.", source);
  return Status::success();
}

}  // namespace

// Decides between another attempt and the end: nothing means that the pause is over and the caller
// should try again, a text is the final error. Growth beyond the best size resets both counters.
// From a pause of 1 the waits run 1, 2, 4, 8, 16 and 30 seconds, since 32 is cut to the maximum.
std::optional<std::string> plan_download_retry(ProgressSink& progress,
                                               const fs::path& destination,
                                               std::optional<std::uint64_t> expected_size,
                                               RetryState& state, const std::string& message,
                                               const DownloadTimings& timings) {
  const std::uint64_t size = size_or_zero(destination);
  if (size > state.best_size) {
    state.best_size = size;
    state.tries_without_progress = 0;
    state.pause_seconds = 1;
  } else {
    // Stops at the type's maximum, since wrapping to 0 would look like fresh progress.
    if (state.tries_without_progress < std::numeric_limits<std::uint32_t>::max()) {
      ++state.tries_without_progress;
    }
    if (state.tries_without_progress >= kMaxTriesWithoutProgress) {
      // With 40 of 100 bytes this adds "40/100 bytes (faltando 60)". The comparison keeps the
      // unsigned difference from wrapping when the file is longer than expected.
      const std::string progress_text =
          expected_size ? " Progresso final: " + std::to_string(size) + "/" +
                              std::to_string(*expected_size) + " bytes (faltando " +
                              std::to_string(*expected_size > size ? *expected_size - size : 0) +
                              ")."
                        : " Progresso final: " + std::to_string(size) + " bytes.";
      return message + progress_text + " Tentativas sem progresso: " +
             std::to_string(state.tries_without_progress) + ".";
    }
  }
  emit_download_progress(progress, "retrying", size, expected_size,
                         "Conexao interrompida. Retentando download do backend.", std::nullopt);
  sleep_for(timings, std::chrono::seconds(state.pause_seconds));
  // Doubled after the sleep, so the new value applies to the next pause.
  state.pause_seconds = std::min(state.pause_seconds * 2, kMaxPauseSeconds);
  return std::nullopt;
}

Status download_with_resume(ProgressSink& progress, std::string_view source,
                            const fs::path& destination,
                            std::optional<std::uint64_t> expected_size,
                            const DownloadTimings& timings) {
  const std::string trimmed(trim(source));
  if (trimmed.empty()) {
    return make_error(
        "Runtime on-demand sem URL configurada. Defina MORVANE_BACKEND_RUNTIME_ZIP ou url no "
        "manifesto.");
  }
  // A bare file name has no parent, and there is then no folder to create.
  if (destination.has_parent_path()) {
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (error) {
      return make_error("Falha ao criar pasta para download do runtime " +
                        quoted_path(destination.parent_path()) + ": " + error.message());
    }
  }
  std::error_code error;
  if (trimmed.starts_with("file://")) {
    return copy_local_source(progress, trimmed, fs::path(trimmed.substr(7)), destination,
                             expected_size);
  }
  // A source without a scheme may be a plain path. The error code overload turns a failed lookup
  // into "not a file", so a web address goes on to the HTTP branch.
  if (fs::is_regular_file(trimmed, error)) {
    return copy_local_source(progress, trimmed, fs::path(trimmed), destination, expected_size);
  }
  // An expected size of 0 is treated as unknown. Taken literally it would match a destination that
  // does not exist yet, and the attempt would report completion without a request.
  const std::optional<std::uint64_t> known =
      expected_size && *expected_size != 0 ? expected_size : std::nullopt;
  // The object keeps references to the arguments, which stay valid because run() finishes within
  // this statement.
  return HttpDownload(progress, trimmed, destination, known, timings).run();
}

}  // namespace morvane::provisioning
