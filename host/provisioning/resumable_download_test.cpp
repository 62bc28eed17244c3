/*
 * Drives download_with_resume against HTTP servers on loopback and judges it by what it leaves
 * behind: the bytes at the destination, the requests the server saw, the events in the sink and
 * the pauses asked for. A test puts content in the served folder, may leave a file at the
 * destination, sets how the server answers, then runs the download. Queued answers are used up one
 * per request before the default answer applies. Sleep is replaced through the timings, and in
 * some tests the clock too, so the back-off costs no real time. The last two tests cover the token
 * header and the SHA-256 helpers without a server.
 */
#include "provisioning/resumable_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "distribution_server.h"
#include "platform/environment.h"
#include "provisioning/http_request.h"
#include "provisioning/sha256_file.h"
#include "provisioning/text.h"
#include "test_support/provisioning_doubles.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;
using test_support::DistributionServer;
using test_support::RecordingSink;
using test_support::ServedAnswer;

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Byte i is (i * 7919) % 251, so the text starts 0, 138, 25 and repeats only after 251 bytes. A
// piece written at the wrong offset therefore shows up in a comparison, unless the shift is a
// multiple of 251; the offsets used below, such as 40000 and 1000, are not.
std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7919) % 251);
  return text;
}

// A folder served on loopback, a destination, and timings whose pauses are
// recorded instead of slept.
class Download : public ::testing::Test {
 protected:
  Download() : server(dir.path() / "served") {
    // The lambda keeps a pointer to the fixture, so these timings must not be used after the test
    // object is gone.
    timings.sleep = [this](std::chrono::seconds pause) { pauses.push_back(pause.count()); };
    timings.request_timeout = std::chrono::seconds(10);
  }
  // The overlay belongs to the process, not to the fixture. Without this, a token set by one test
  // would still be there for the next.
  ~Download() override { platform::Environment::clear_overlay(); }

  void serve(const std::string& name, const std::string& content) {
    fs::create_directories(dir.path() / "served");
    write_file(dir.path() / "served" / name, content);
  }

  Status run(const std::string& source, std::optional<std::uint64_t> expected) {
    return download_with_resume(sink, source, destination, expected, timings);
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& event : sink.events) texts.push_back(event.status + ": " + event.message);
    return texts;
  }

  // Declared first because the initialisers of the server and the destination read its path;
  // members are built in this order and destroyed in reverse.
  test_support::TempDir dir;
  DistributionServer server;
  // The "downloads" folder does not exist at the start. Tests that begin with a partial file
  // create it themselves; in the others the download has to.
  fs::path destination = dir.path() / "downloads" / "runtime.zip";
  RecordingSink sink;
  DownloadTimings timings;
  std::vector<long long> pauses;
};

// The source is judged after trimming and before the first progress event, so a blank one leaves
// the sink empty.
TEST_F(Download, BlankSourceFailsWithoutEvents) {
  const Status status = run(" \t ", 10);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(),
            "Runtime on-demand sem URL configurada. Defina MORVANE_BACKEND_RUNTIME_ZIP ou url no "
            "manifesto.");
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(Download, LocalSourcesAreCopiedWithoutSizeCheck) {
  serve("local.zip", "abc");
  const std::string local = (dir.path() / "served" / "local.zip").string();
  for (const std::string& source : {"file://" + local, " " + local + " "}) {
    sink.events.clear();
    // The expected size is 0 but the file has 3 bytes: for a local copy the number is passed on as
    // total_bytes and not compared.
    ASSERT_TRUE(run(source, 0));
    EXPECT_EQ(read_file(destination), "abc");
    ASSERT_EQ(sink.events.size(), 1u);
    const auto& event = sink.events[0];
    EXPECT_EQ(event.status, "completed");
    EXPECT_EQ(event.message, "Runtime local do backend pronto.");
    EXPECT_EQ(event.downloaded_bytes, 3u);
    EXPECT_EQ(event.total_bytes, 0u);
    EXPECT_EQ(event.source, std::string(trim(source)));
    EXPECT_EQ(event.artifact, "runtime");
  }
  const Status missing = run("file://" + local + ".none", 3);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Falha ao copiar runtime local '" + local + ".none' para '" +
                                 destination.string() + "': No such file or directory");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Download, DownloadsAWholeFileAndReportsProgress) {
  const std::string content = pattern(3 * 1024 * 1024 + 17);
  serve("runtime.zip", content);
  auto clock = std::chrono::steady_clock::time_point{};
  // Each reading moves the clock by 300 ms, more than the default interval of 250 ms, so the
  // throttle lets an event through whenever the time is checked.
  timings.now = [&] { return clock += std::chrono::milliseconds(300); };
  ASSERT_TRUE(run(server.url("/runtime.zip"), content.size()));
  EXPECT_EQ(read_file(destination), content);
  ASSERT_GE(sink.events.size(), 4u);
  EXPECT_EQ(messages().front(), "downloading: Baixando backend local.");
  EXPECT_EQ(messages().back(), "completed: Download do backend local concluido.");
  // Looks at the events between the first and the last: the byte count may stay level but must not
  // fall, and the total and the source are the same in each.
  for (std::size_t i = 1; i + 1 < sink.events.size(); ++i) {
    EXPECT_EQ(messages()[i], "downloading: Baixando backend local.");
    EXPECT_LE(sink.events[i - 1].downloaded_bytes, sink.events[i].downloaded_bytes);
    EXPECT_EQ(sink.events[i].total_bytes, content.size());
    EXPECT_EQ(sink.events[i].source, server.url("/runtime.zip"));
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].range);
}

TEST_F(Download, ProgressWithinABodyIsThrottled) {
  const std::string content = pattern(3 * 1024 * 1024);
  serve("runtime.zip", content);
  timings.now = [] { return std::chrono::steady_clock::time_point{}; };  // time stands still
  ASSERT_TRUE(run(server.url("/runtime.zip"), std::nullopt));
  // The start of the attempt and the end of the body; no "completed" without a size.
  EXPECT_EQ(messages(), (std::vector<std::string>{"downloading: Baixando backend local.",
                                                  "downloading: Baixando backend local."}));
  // The event at the end of the body ignores the throttle; otherwise the last count shown could
  // fall short of the full 3145728 bytes.
  EXPECT_EQ(sink.events[1].downloaded_bytes, content.size());
  EXPECT_FALSE(sink.events[1].total_bytes);
}

// Ten bytes on disk and ten expected: the download is finished before it starts. The function is
// given no digest, so the length is all it can go by, and the SHA-256 check stays with the caller.
TEST_F(Download, CompleteDestinationSendsNoRequest) {
  serve("runtime.zip", "0123456789");
  fs::create_directories(destination.parent_path());
  write_file(destination, "0123456789");
  ASSERT_TRUE(run(server.url("/runtime.zip"), 10));
  EXPECT_EQ(messages(), (std::vector<std::string>{"downloading: Retomando download do backend local.",
                                                  "completed: Download do backend local concluido."}));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Download, OversizedDestinationIsDeletedAndFetchedWithoutRange) {
  serve("runtime.zip", "0123456789");
  fs::create_directories(destination.parent_path());
  // 13 bytes against an expected 10 cannot be the beginning of the right file, so there is nothing
  // to resume and the request must carry no Range.
  write_file(destination, "0123456789ABC");
  ASSERT_TRUE(run(server.url("/runtime.zip"), 10));
  EXPECT_EQ(read_file(destination), "0123456789");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(server.requests()[0].range);
}

TEST_F(Download, ResumesWithARange) {
  const std::string content = pattern(100000);
  serve("runtime.zip", content);
  fs::create_directories(destination.parent_path());
  // The partial file is a true prefix of the content, so appending the remaining 60000 bytes gives
  // the exact file. The first event already counts the 40000 bytes on disk.
  write_file(destination, content.substr(0, 40000));
  ASSERT_TRUE(run(server.url("/runtime.zip"), content.size()));
  EXPECT_EQ(read_file(destination), content);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].range, "bytes=40000-");
  EXPECT_EQ(messages().front(), "downloading: Retomando download do backend local.");
  EXPECT_EQ(sink.events.front().downloaded_bytes, 40000u);
}

TEST_F(Download, AnswerOf200ToARangeRewritesFromZero) {
  const std::string content = pattern(100000);
  serve("runtime.zip", content);
  fs::create_directories(destination.parent_path());
  // The old bytes are deliberately not a prefix of the content. If the 200 body were appended, or
  // any old byte kept, the comparison below would fail.
  write_file(destination, std::string(40000, 'x'));
  server.set_default(ServedAnswer{.honour_range = false});
  timings.now = [] { return std::chrono::steady_clock::time_point{}; };
  ASSERT_TRUE(run(server.url("/runtime.zip"), content.size()));
  EXPECT_EQ(read_file(destination), content);
  EXPECT_EQ(server.requests()[0].range, "bytes=40000-");
  // With the clock standing still these are the start, the end of the body and "completed". The
  // middle one must say 100000; counting on from the partial file would give 140000.
  ASSERT_EQ(sink.events.size(), 3u);
  EXPECT_EQ(sink.events[1].downloaded_bytes, content.size());  // counted from zero
}

TEST_F(Download, RangeThatDoesNotContinueTheFileRestartsIt) {
  const std::string content = pattern(100000);
  serve("runtime.zip", content);
  fs::create_directories(destination.parent_path());
  write_file(destination, std::string(40000, 'x'));
  // Asked for byte 40000 onwards, the server sends a part that begins at byte 1000. Appending it
  // would give 139000 wrong bytes, so the attempt fails, the partial file is dropped and the
  // second request asks for the whole file.
  server.queue(ServedAnswer{.range_start = 1000});
  ASSERT_TRUE(run(server.url("/runtime.zip"), content.size()));
  EXPECT_EQ(read_file(destination), content);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].range, "bytes=40000-");
  EXPECT_FALSE(requests[1].range);
  EXPECT_EQ(pauses, (std::vector<long long>{1}));
}

TEST_F(Download, RefusedRangeDeletesThePartialFileAndRetries) {
  const std::string content = pattern(5000);
  serve("runtime.zip", content);
  fs::create_directories(destination.parent_path());
  write_file(destination, "partial");
  // A 416 means the server cannot serve the range that starts at byte 7. Keeping the partial file
  // would repeat the same refused request, so it is deleted and the next request has no Range.
  server.queue(ServedAnswer{.status = 416});
  ASSERT_TRUE(run(server.url("/runtime.zip"), content.size()));
  EXPECT_EQ(read_file(destination), content);
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].range, std::nullopt);
  EXPECT_EQ(messages()[1], "retrying: Conexao interrompida. Retentando download do backend.");
  // The retry event carries no source, unlike the download events.
  EXPECT_FALSE(sink.events[1].source);
}

// Other statuses are final: one request, no pause, and the error names the address and the code.
// Each status gets its own server so that its requests are counted alone.
TEST_F(Download, StatusOtherThan200206Or416FailsAtOnce) {
  for (int status : {404, 500}) {
    DistributionServer failing(dir.path());
    failing.set_default(ServedAnswer{.status = status, .body = "no"});
    const std::string url = failing.url("/runtime.zip");
    const Status result = download_with_resume(sink, url, destination, 10, timings);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Download do runtime on-demand falhou em '" + url + "' (HTTP " +
                                  std::to_string(status) + ").");
    EXPECT_EQ(failing.requests().size(), 1u);
  }
  EXPECT_TRUE(pauses.empty());
}

TEST_F(Download, SevenFailuresWithoutProgressGiveUp) {
  serve("runtime.zip", pattern(1000));
  // The server answers but closes before any body byte, so no attempt makes progress.
  server.set_default(ServedAnswer{.drop_after = 0});
  const std::string url = server.url("/runtime.zip");
  const Status status = run(url, 1000);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Falha ao ler download do runtime em '" + url +
                                "': transfer closed with 1000 bytes remaining to read"
                                " Progresso final: 0/1000 bytes (faltando 1000)."
                                " Tentativas sem progresso: 7.");
  EXPECT_EQ(server.requests().size(), 7u);
  // The pause doubles from 1 to 16 and is then held at 30 instead of 32. The seventh failure
  // returns the final message instead of pausing, which is why seven requests go with six pauses
  // and six "retrying" events.
  EXPECT_EQ(pauses, (std::vector<long long>{1, 2, 4, 8, 16, 30}));
  EXPECT_EQ(std::count_if(sink.events.begin(), sink.events.end(),
                          [](const auto& event) { return event.status == "retrying"; }),
            6);
}

TEST_F(Download, ProgressResetsTheCountAndThePause) {
  const std::string content = pattern(400 * 1024);
  serve("runtime.zip", content);
  // The first attempt brings nothing and pauses 1 second. The second brings 307200 of 409600 bytes
  // before it breaks, which counts as progress, so the next pause is 1 again and not 2. The third
  // request asks for the remaining 102400 bytes.
  server.queue(ServedAnswer{.drop_after = 0});
  server.queue(ServedAnswer{.drop_after = 300 * 1024});
  ASSERT_TRUE(run(server.url("/runtime.zip"), content.size()));
  EXPECT_EQ(read_file(destination), content);
  EXPECT_EQ(pauses, (std::vector<long long>{1, 1}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].range, "bytes=" + std::to_string(300 * 1024) + "-");
}

TEST_F(Download, ServerThatSendsMoreThanExpectedEndsInTheOversizeMessage) {
  // An attempt cut by the time-out after its first bytes counts as progress
  // and costs one more request; on a loaded machine the fixture's short
  // time-out could do that. It has no part in what is tested here.
  timings.request_timeout = std::chrono::minutes(5);
  for (bool endless : {false, true}) {
    DistributionServer lying(dir.path() / "served");
    serve("runtime.zip", pattern(3000));
    // The server has 3000 bytes, or with endless set keeps sending, while the caller expects 1000.
    // The download must stop by its own count and cannot wait for the end of the body.
    lying.set_default(ServedAnswer{.endless = endless});
    pauses.clear();
    const std::string url = lying.url("/runtime.zip");
    const Status status = download_with_resume(sink, url, destination, 1000, timings);
    ASSERT_FALSE(status);
    // The size in brackets depends on how the bytes arrive in pieces, so only the text around it
    // is compared.
    EXPECT_TRUE(status.error().starts_with("Runtime on-demand excedeu tamanho esperado ("))
        << status.error();
    EXPECT_TRUE(status.error().ends_with(" > 1000) ao baixar '" + url +
                                         "'. Progresso final: 0/1000 bytes (faltando 1000)."
                                         " Tentativas sem progresso: 7."))
        << status.error();
    // The oversized file is removed after each attempt. The final message therefore reports 0 of
    // 1000 bytes, and an overrun never counts as progress.
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(lying.requests().size(), 7u);
  }
}

TEST_F(Download, ShortBodyIsRetriedAsPartial) {
  serve("runtime.zip", pattern(500));
  const std::string url = server.url("/runtime.zip");
  const Status status = run(url, 1000);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Runtime on-demand parcialmente baixado (500/1000 bytes) em '" + url +
                                "'. Progresso final: 500/1000 bytes (faltando 500)."
                                " Tentativas sem progresso: 7.");
  // Asked for the rest, the server refuses the range (416), the file is
  // deleted and fetched again short: no attempt passes 500 bytes.
  const auto requests = server.requests();
  // Odd attempts fetch 500 bytes and even ones are refused with 416, so the seventh ends with 500
  // bytes on disk, as the message says. Progress is measured against the best size so far:
  // fetching the same 500 bytes again does not reset the count, or this exchange would never end.
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_EQ(requests[1].range, "bytes=500-");
  EXPECT_FALSE(requests[2].range);
  EXPECT_EQ(pauses, (std::vector<long long>{1, 2, 4, 8, 16, 30}));
}

TEST_F(Download, HostileAnswersEndInRetryMessages) {
  struct Case {
    const char* name;
    ServedAnswer answer;
    std::string prefix;
  };
  // Headers that come after 1500 ms are far beyond this limit, and seven attempts of 300 ms keep
  // the test short.
  timings.request_timeout = std::chrono::milliseconds(300);
  const Case cases[] = {
      {"garbage", ServedAnswer{.raw = "garbage\r\n\r\n"}, "Falha ao baixar runtime on-demand em '"},
      {"late headers", ServedAnswer{.header_delay = std::chrono::milliseconds(1500)},
       "Falha ao baixar runtime on-demand em '"},
  };
  serve("runtime.zip", pattern(1000));
  for (const Case& c : cases) {
    DistributionServer hostile(dir.path() / "served");
    hostile.set_default(c.answer);
    std::error_code ignored;
    // Each case starts without a file; the error code keeps a missing one from throwing.
    fs::remove(destination, ignored);
    const Status status = download_with_resume(sink, hostile.url("/runtime.zip"), destination,
                                               1000, timings);
    ASSERT_FALSE(status) << c.name;
    EXPECT_TRUE(status.error().starts_with(c.prefix)) << c.name << ": " << status.error();
    EXPECT_TRUE(status.error().ends_with("Tentativas sem progresso: 7.")) << c.name;
  }
}

TEST_F(Download, SlowDripEndsAtTheTimeOutAndResumes) {
  const std::string content = pattern(1000);
  serve("runtime.zip", content);
  timings.request_timeout = std::chrono::milliseconds(300);
  // At 50 bytes per second about 15 bytes arrive within the 300 ms limit. The exact number depends
  // on timing, so the test asks only that the second request resumes from somewhere past zero.
  server.queue(ServedAnswer{.bytes_per_second = 50});
  ASSERT_TRUE(run(server.url("/runtime.zip"), content.size()));
  EXPECT_EQ(read_file(destination), content);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_TRUE(requests[1].range);
  EXPECT_NE(requests[1].range, "bytes=0-");
  EXPECT_EQ(pauses, (std::vector<long long>{1}));
}

TEST_F(Download, RedirectsAreFollowedAndTheTokenStaysWithItsHost) {
  serve("runtime.zip", "0123456789");
  DistributionServer other(dir.path() / "served");
  platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_BEARER", " secret ");
  // The first redirect is relative and stays on this server, so the token goes along. The second
  // leads to another port under the name localhost. Plain HTTP to localhost may carry a token, as
  // the header test below shows, so it is the change of host that removes it here.
  server.queue(ServedAnswer{.status = 302, .location = "/runtime.zip"});
  server.queue(ServedAnswer{.status = 302,
                            .location = "http://localhost:" + std::to_string(other.port()) +
                                        "/runtime.zip"});
  ASSERT_TRUE(run(server.url("/start"), 10));
  EXPECT_EQ(read_file(destination), "0123456789");
  const auto first = server.requests();
  ASSERT_EQ(first.size(), 2u);
  // The variable holds the token with spaces around it; the header carries it trimmed.
  EXPECT_EQ(first[0].authorization, "Bearer secret");
  EXPECT_EQ(first[1].authorization, "Bearer secret");
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_FALSE(other.requests()[0].authorization);
}

// The runtime token goes before the model token, and one that is set but blank still blocks the
// model token, giving no header at all. Over plain http a token is sent only to this machine: any
// 127.x.x.x address, [::1] or localhost. Names such as 127.example.org merely begin like such an
// address and get none.
TEST(DownloadRequestHeaders, TokenRules) {
  struct Case {
    std::optional<std::string> runtime;
    std::optional<std::string> model;
    std::string url;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "https://example.org/x", std::nullopt},
      {"tok", "other", "https://example.org/x", "Authorization: Bearer tok"},
      {" \t", "other", "https://example.org/x", std::nullopt},
      {std::nullopt, " model ", "https://example.org/x", "Authorization: Bearer model"},
      {"tok", std::nullopt, "http://example.org/x", std::nullopt},
      {"tok", std::nullopt, "http://127.0.0.1:9/x", "Authorization: Bearer tok"},
      {"tok", std::nullopt, "http://localhost/x", "Authorization: Bearer tok"},
      {"tok", std::nullopt, "http://127.45.0.9/x", "Authorization: Bearer tok"},
      {"tok", std::nullopt, "http://[::1]:9/x", "Authorization: Bearer tok"},
      {"tok", std::nullopt, "http://127.example.org/x", std::nullopt},
      {"tok", std::nullopt, "http://127.0.0.1.example.org/x", std::nullopt},
  };
  for (const Case& c : cases) {
    // Clears the variables of the case before, so that an unset one is really unset.
    platform::Environment::clear_overlay();
    if (c.runtime) platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_BEARER", *c.runtime);
    if (c.model) platform::Environment::set_overlay("MORVANE_MODEL_DOWNLOAD_BEARER", *c.model);
    const std::vector<std::string> headers = download_request_headers(c.url);
    ASSERT_GE(headers.size(), 2u);
    EXPECT_EQ(headers[0], "User-Agent: Morvane/0.1 (+https://morvane.app)");
    EXPECT_EQ(headers[1], "Accept: application/json,application/zip,application/octet-stream,*/*");
    // Two headers are fixed; a third, when there is one, is the authorization.
    EXPECT_EQ(headers.size() == 3 ? std::optional(headers[2]) : std::nullopt, c.expected) << c.url;
  }
  platform::Environment::clear_overlay();
}

TEST(Sha256File, DigestsAndFailures) {
  test_support::TempDir dir;
  write_file(dir.path() / "empty", "");
  write_file(dir.path() / "abc", "abc");
  EXPECT_EQ(*sha256_file(dir.path() / "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(*sha256_file(dir.path() / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const Result<std::string> missing = sha256_file(dir.path() / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Falha ao abrir arquivo para SHA256 '" +
                                 (dir.path() / "none").string() + "': No such file or directory");
  // A folder can be opened but not read, so it fails one step later than a missing file and gives
  // the reading message.
  const Result<std::string> folder = sha256_file(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Falha ao ler arquivo para SHA256 '" + dir.path().string() +
                                "': Is a directory");
  // Digests match whatever the case of their letters, but a shorter one does not match as a
  // prefix.
  EXPECT_TRUE(same_digest("BA7816BF", "ba7816bf"));
  EXPECT_FALSE(same_digest("ba7816b", "ba7816bf"));
}

}  // namespace
}  // namespace morvane::provisioning
