/*
 * Checks the chain that answers a request: request_path cleans the raw path, lookup_key makes a
 * table key of it, the table finds and decodes the stream, and content_type labels the bytes. The
 * fixture class runs the whole chain over a small table of good and broken streams, while the
 * plain tests after it take the links one at a time. Broken streams get their own tests because
 * serve() answers them with the page, which hides the reason for the failure.
 */
#include "config/embedded_asset_source.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "config/brotli_stream.h"
#include "config/content_type.h"
#include "config/request_path.h"
#include "test_support/file_table_fixture.h"

namespace morvane::config {
namespace {

using test_support::brotli_compress;
using test_support::FileTableFixture;
using test_support::Files;

// The explicit length 16 keeps the zero bytes, at which a plain literal would end after five
// characters. With 28 more bytes this is a 44-byte header, and 0x24 is 36, the bytes that follow
// the first eight.
const std::string kWave = std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string(28, '\0');
const std::string kPolicy = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";

// As text, so that a failure shows the bytes.
std::optional<std::string> text(const std::optional<shell::Bytes>& bytes) {
  // Keeps a failed decode (nullopt) apart from an empty file (an empty string).
  if (!bytes) return std::nullopt;
  return std::string(*bytes);
}

std::optional<std::string> decoded(std::span<const std::uint8_t> stream, std::size_t size) {
  return text(decode_brotli(stream, size));
}

// The stream itself stays whole, so a decoder that stops at its end without looking further would
// accept this.
std::vector<std::uint8_t> with_extra_byte(std::vector<std::uint8_t> stream) {
  stream.push_back(0);
  return stream;
}

// Keeps the first half, so the decoder runs out of input before the stream ends.
std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> stream) {
  stream.resize(stream.size() / 2);
  return stream;
}

class EmbeddedAssetSourceTest : public ::testing::Test {
 protected:
  // The first list gives plain contents, the second raw streams with the size they claim.
  // "trailing script" has 15 characters and the truncated text 5003, so those two fail by their
  // stream alone. "sized script" has 12, so 11 and 13 make a sound stream fail by its size.
  EmbeddedAssetSourceTest()
      : fixture_(
            {
                {"/index.html", "<!doctype html><title>page</title>"},
                {"/docs.html", "docs page"},
                {"/guide/index.html", "guide page"},
                {"/bad.html", "caf\xE9"},
                {"/app.js", "app script"},
                {"/assets/main.js", "main script"},
                {"/can\xC3\xA7\xC3\xA3o.js", "song script"},
                {"/odd\xEF\xBF\xBD.js", "odd script"},
                {"/style.css", "body{}"},
                {"/icon.svg", "<svg/>"},
                {"/voice-previews/kore.wav", kWave},
            },
            {
                {"/garbage.js", {{'n', 'o', 't', ' ', 'b', 'r'}, 6}},
                {"/trailing.js", {with_extra_byte(brotli_compress("trailing script")), 15}},
                {"/truncated.js", {truncated(brotli_compress(std::string(5000, 'x') + "end")), 5003}},
                {"/empty-stream.js", {{}, 0}},
                {"/short-size.js", {brotli_compress("sized script"), 11}},
                {"/long-size.js", {brotli_compress("sized script"), 13}},
            }),
        source_([this] {
          // Hashes are set before the table is taken, because source_ keeps its own copy of the
          // table's views.
          fixture_.set_hashes({"'sha256-A'", "'sha256-B'"}, {{"/docs.html", {"'sha256-D'"}}});
          return fixture_.table();
        }(), kPolicy) {}

  // Declared before source_, whose initialiser uses it; it is also destroyed after source_, which
  // holds a table taken from it.
  FileTableFixture fixture_;
  EmbeddedAssetSource source_;
};

// Files have distinct bodies, so the body tells which one was served. "/index" reaches the page by
// its ".html" form and "/guide" its own page by the "/index.html" form. "/odd%FF.js" finds its
// file because the bad byte becomes U+FFFD, which the stored name contains; "%ED%A0" gives
// something other than a single U+FFFD and so misses it.
TEST_F(EmbeddedAssetSourceTest, EveryRequestIsAnsweredWithAFileOfTheTable) {
  const std::string page = "<!doctype html><title>page</title>";
  const struct {
    std::string request;
    std::string body;
  } cases[] = {
      // the page and its fallbacks
      {"/", page},
      {"", page},
      {"/index.html", page},
      {"/index.html/", page},
      {"/index", page},
      {"/docs", "docs page"},
      {"/guide", "guide page"},
      {"/guide/", "guide page"},
      {"/no/such/file", page},
      {"/nothing.js", page},
      // queries, fragments and escapes
      {"/app.js?x=1", "app script"},
      {"/app.js#top", "app script"},
      {"/app.js?x=/../docs.html", "app script"},
      {"/app.js/", "app script"},
      {"/voice%2Dpreviews/kore.wav", kWave},
      {"/voice%2dpreviews/kore.wav", kWave},
      {"/can%C3%A7%C3%A3o.js", "song script"},
      // streams that do not decode count as absent
      {"/garbage.js", page},
      {"/trailing.js", page},
      {"/truncated.js", page},
      {"/empty-stream.js", page},
      {"/short-size.js", page},
      {"/long-size.js", page},
      // separators: "\" is one, repeated and "." components vanish
      {"\\app.js", "app script"},
      {"/assets\\main.js", "main script"},
      {"//assets///main.js", "main script"},
      {"/./assets/./main.js", "main script"},
      {"/assets%2Fmain.js", "main script"},
      {"/assets%5Cmain.js", "main script"},
      // ".." is a component like any other: never a way out of the table
      {"/../app.js", page},
      {"/assets/../app.js", page},
      {"/..%2F..%2Fetc%2Fpasswd", page},
      {"/..\\..\\etc\\passwd", page},
      {"/%2E%2E/app.js", page},
      // invalid escapes stay as they are
      {"/%zz", page},
      {"/app%2.js", page},
      {"/app.js%", page},
      {"/%", page},
      // invalid UTF-8 is replaced, never dropped
      {"/%C3%28.js", page},
      {"/%FF", page},
      {"/odd%FF.js", "odd script"},
      {"/odd%ED%A0.js", page},
      {"/%00app.js", page},
  };
  // The response is a temporary that lives until the comparison is done; a view of its body kept
  // in a variable could dangle.
  for (const auto& c : cases) EXPECT_EQ(std::string_view(source_.serve(c.request).body), c.body) << c.request;
}

TEST_F(EmbeddedAssetSourceTest, OnlyPagesCarryThePolicyWithTheirHashSources) {
  // The shared hashes go at the end of the script-src directive, before its semicolon, and a
  // page's own hash follows them. "/no/such/file" gets the same policy as "/" because it is
  // answered with that page.
  const std::string base_script = "script-src 'self' 'sha256-A' 'sha256-B'";
  const struct {
    std::string request;
    std::string content_type;
    std::optional<std::string> policy;
  } cases[] = {
      {"/", "text/html; charset=utf-8",
       "default-src 'self'; " + base_script + "; style-src 'self' 'unsafe-inline'"},
      {"/no/such/file", "text/html; charset=utf-8",
       "default-src 'self'; " + base_script + "; style-src 'self' 'unsafe-inline'"},
      {"/docs", "text/html; charset=utf-8",
       "default-src 'self'; " + base_script + " 'sha256-D'; style-src 'self' 'unsafe-inline'"},
      {"/app.js", "text/javascript; charset=utf-8", std::nullopt},
      {"/style.css", "text/css; charset=utf-8", std::nullopt},
      {"/icon.svg", "image/svg+xml", std::nullopt},
      {"/voice-previews/kore.wav", "audio/x-wav", std::nullopt},
  };
  for (const auto& c : cases) {
    const shell::AssetResponse response = source_.serve(c.request);
    EXPECT_EQ(response.content_type, c.content_type) << c.request;
    if (c.policy) {
      // Stops the test here on a wrong count, so that headers[0] is not read from an empty list.
      ASSERT_EQ(response.headers.size(), 1u) << c.request;
      EXPECT_EQ(response.headers[0].first, "Content-Security-Policy");
      EXPECT_EQ(response.headers[0].second, *c.policy) << c.request;
    } else {
      EXPECT_TRUE(response.headers.empty()) << c.request;
    }
  }
}

TEST_F(EmbeddedAssetSourceTest, PagesAreReadAsUtf8WithReplacement) {
  // The lone byte E9 is not valid UTF-8 and becomes the three bytes of U+FFFD; the file is stored
  // as it was and changed while being served.
  EXPECT_EQ(std::string_view(source_.serve("/bad.html").body), "caf\xEF\xBF\xBD");
}

TEST(EmbeddedFileTable, HashSourcesAreTheScriptsThenThePagesOwn) {
  FileTableFixture fixture(Files{{"/index.html", "page"}});
  // "/index.html" is listed with no sources of its own and "/unlisted.html" is not listed: both
  // must give just the shared hashes.
  fixture.set_hashes({"'sha256-A'", "'sha256-B'"}, {{"/index.html", {}}, {"/other.html", {"'sha256-C'"}}});
  const EmbeddedFileTable table = fixture.table();
  const std::vector<std::string_view> scripts = {"'sha256-A'", "'sha256-B'"};
  const std::vector<std::string_view> with_own = {"'sha256-A'", "'sha256-B'", "'sha256-C'"};
  EXPECT_EQ(table.hash_sources("/index.html"), scripts);
  EXPECT_EQ(table.hash_sources("/unlisted.html"), scripts);
  EXPECT_EQ(table.hash_sources("/other.html"), with_own);
}

// The misses cover both ways a binary search can fail. "/A.js" and "/b" stop at a neighbour,
// "/a.js" and "/b/c.js", and are turned down by the comparison of paths. "a.js" and "/c.js" sort
// after both files and run off the end.
TEST(EmbeddedFileTable, GetFindsExactPathsOnly) {
  FileTableFixture fixture(Files{{"/a.js", "a"}, {"/b/c.js", "c"}});
  const EmbeddedFileTable table = fixture.table();
  EXPECT_EQ(text(table.get("/a.js")), "a");
  EXPECT_EQ(text(table.get("/b/c.js")), "c");
  EXPECT_EQ(text(table.get("/A.js")), std::nullopt);
  EXPECT_EQ(text(table.get("a.js")), std::nullopt);
  EXPECT_EQ(text(table.get("/b")), std::nullopt);
  EXPECT_EQ(text(table.get("/c.js")), std::nullopt);
}

TEST(BrotliStream, DecodesExactlyOneWholeStreamOfItsSize) {
  std::string large;
  // The product wraps at 32 bits, which is well defined for unsigned values, and gives the same
  // varied digits on each run. The last number may pass 3,000,000 characters, so later lines use
  // large.size().
  for (std::uint32_t i = 0; large.size() < 3'000'000; ++i) large += std::to_string(i * 2654435761u);
  const std::vector<std::uint8_t> stream = brotli_compress(large);
  // Small and large in turn: the decoder's memory grows and is reused.
  for (const std::string& bytes : {std::string(), std::string("x")}) {
    EXPECT_EQ(decoded(brotli_compress(bytes), bytes.size()), bytes) << bytes.size();
    EXPECT_EQ(decoded(stream, large.size()), large);
  }
  // From here on each call breaks one condition: a byte too many, a cut stream, then sizes that
  // are one less, one more and zero.
  EXPECT_EQ(decoded(with_extra_byte(stream), large.size()), std::nullopt);
  EXPECT_EQ(decoded(truncated(stream), large.size()), std::nullopt);
  EXPECT_EQ(decoded(stream, large.size() - 1), std::nullopt);
  EXPECT_EQ(decoded(stream, large.size() + 1), std::nullopt);
  EXPECT_EQ(decoded(stream, 0), std::nullopt);
  // No stream at all is a failure even for size 0, whereas the compressed empty string above
  // decodes to an empty file.
  EXPECT_EQ(decoded({}, 0), std::nullopt);
}

TEST(BrotliStream, ThreadsDecodeAtOnce) {
  std::vector<std::string> files;
  for (std::size_t size : {100'000, 700'000, 10, 300'000}) {
    std::string bytes;
    // Adding size makes the four texts differ, so a mix-up between threads shows. For size 10 the
    // numbers are 10, 40513 and 81016, which makes 12 characters, so the real length is taken from
    // the string.
    for (std::uint32_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i * 40503u + size);
    files.push_back(bytes);
  }
  std::vector<std::vector<std::uint8_t>> streams;
  for (const std::string& bytes : files) streams.push_back(brotli_compress(bytes, 5));
  // One slot per thread, so the counts need no lock.
  std::vector<int> mismatches(files.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < files.size(); ++t) {
    // t is copied because the loop goes on changing it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // Threads start at different files and move on together: thread 1 takes files 1, 2, 3, 0
        // and so on. In 20 rounds each thread decodes each of the four files five times, with
        // small and large sizes mixed.
        const std::size_t at = (t + round) % files.size();
        mismatches[t] += decoded(streams[at], files[at].size()) != files[at];
      }
    });
  }
  // The joins must come before the counts are read, or the threads could still be writing them.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(files.size(), 0));
}

// One separator is dropped at each end and no more, so "/a//" keeps a slash. "//" ends up empty
// rather than as "index.html"; serve() still finds the page for it, through the "/index.html"
// form. Escapes that are cut short or not hexadecimal stay as text.
TEST(RequestPath, DropsQueryTrailingAndLeadingSeparator) {
  const struct {
    std::string raw;
    std::string path;
  } cases[] = {
      {"/", "index.html"},         {"", "index.html"},
      {"//", ""},                  {"/a/b/", "a/b"},
      {"/a//", "a/"},              {"/a?b#c", "a"},
      {"/a#b?c", "a"},             {"/%41%2f%5C", "A/\\"},
      {"/%4", "%4"},               {"/%g0", "%g0"},
      {"/%C3%A7", "\xC3\xA7"},     {"/%C3", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_path(c.raw), c.path) << c.raw;
}

// A component vanishes when it is empty or exactly ".", so "...", ".a" and "b." stay. ".." stays
// too and does not remove the component before it. With no components left the key is "/".
TEST(RequestPath, KeysAreBuiltFromComponents) {
  const struct {
    std::string path;
    std::string key;
  } cases[] = {
      {"/a/b", "/a/b"},  {"a\\b", "/a/b"},         {"//a//b//", "/a/b"},
      {"/./a/.", "/a"},  {"/a/../b", "/a/../b"},   {"", "/"},
      {"/", "/"},        {"...", "/..."},          {"/.a/b.", "/.a/b."},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup_key(c.path), c.key) << c.path;
}

// The four bytes "RIFF" are too short for the signature, so that case goes by its extension. The
// AVI case has the full 12 bytes and fails on the second tag; its literal is split because the A
// would otherwise be read as part of the hex escape.
TEST(ContentType, SignatureWinsOverExtensionExceptForSvg) {
  const struct {
    std::string path;
    std::string bytes;
    std::string type;
  } cases[] = {
      {"/index.html", "<!doctype html>", "text/html; charset=utf-8"},
      {"/a.js", "let a", "text/javascript; charset=utf-8"},
      {"/a.css", "body{}", "text/css; charset=utf-8"},
      {"/a.svg", "<svg/>", "image/svg+xml"},
      {"/a.wav", kWave, "audio/x-wav"},
      {"/a.js", kWave, "audio/x-wav"},
      {"/a", kWave, "audio/x-wav"},
      {"/a.svg", kWave, "image/svg+xml"},
      {"/a.wav", "RIFF", "audio/x-wav"},
      {"/a.js", std::string("RIFF\x24\x00\x00\x00" "AVI ", 12), "text/javascript; charset=utf-8"},
      {"/a.bin", "bytes", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type(c.path, c.bytes), c.type) << c.path;
}

}  // namespace
}  // namespace morvane::config
