// The interface build as the executable carries it, against the build's
// output folder that it was made from.
#include "config/interface_files.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "config/application_context.h"
#include "config/brotli_stream.h"

namespace morvane::config {
namespace {

namespace fs = std::filesystem;

// Reads the whole folder into memory. The map iterates in byte order of the paths, the order the
// embedded table must have, so the two can be compared directly.
std::map<std::string, std::string> dist_files() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(MORVANE_UI_DIST)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // generic_string() writes "/" between components on each platform, as the table's paths do.
    files["/" + fs::relative(entry.path(), MORVANE_UI_DIST).generic_string()] = {
        std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return files;
}

// Builds a source in the form the policy uses: the SHA-256 digest in Base64, inside single quotes.
std::string hash_source(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  // 32 bytes make 11 groups of four characters, 44 in all, and EVP_EncodeBlock adds a terminating
  // zero.
  unsigned char base64[45];
  EVP_EncodeBlock(base64, digest, 32);
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), 44) + "'";
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Copies the bytes in the machine's own order, so the value is right on a little-endian machine.
// The caller must make sure that four bytes exist at the offset; memcpy does not need it to be
// aligned.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

std::uint16_t le16(std::string_view bytes, std::size_t at) {
  std::uint16_t value = 0;
  std::memcpy(&value, bytes.data() + at, 2);
  return value;
}

// Googletest makes a new fixture for each test, so the folder is read and the context built again
// every time.
class InterfaceFilesTest : public ::testing::Test {
 protected:
  const std::map<std::string, std::string> dist_ = dist_files();
  const EmbeddedFileTable table_ = embedded_interface_files();
  const ApplicationContext context_ = build_application_context(embedded_interface_files());

  std::string main_script() const {
    const std::string& page = dist_.at("/index.html");
    const std::size_t at = page.find("src=\"./assets/");
    // Skips the six characters of src=". and so starts at the slash: src="./assets/main.js" gives
    // "/assets/main.js", which is a key of dist_ and also a request path. The page must contain
    // such a reference.
    const std::size_t start = at + std::strlen("src=\".");
    return page.substr(start, page.find('"', start) - start);
  }
};

TEST_F(InterfaceFilesTest, HoldsEveryFileOfTheBuildAndEachStreamDecodesToIt) {
  std::vector<std::string> paths;
  for (const EmbeddedFile& file : table_.files) {
    paths.emplace_back(file.path);
    // Stops the test before at() would throw for a file that the folder lacks.
    ASSERT_TRUE(dist_.contains(std::string(file.path))) << file.path;
    const std::string& bytes = dist_.at(std::string(file.path));
    EXPECT_EQ(file.size, bytes.size()) << file.path;
    const std::optional<shell::Bytes> decoded = decode_brotli(file.brotli, file.size);
    EXPECT_TRUE(decoded && *decoded == bytes) << file.path;
  }
  std::vector<std::string> expected;
  for (const auto& [path, bytes] : dist_) expected.push_back(path);
  // Comparing the lists in order finds missing and extra files, and also proves the sorting that
  // the table's binary search needs.
  EXPECT_EQ(paths, expected);
}

// The order goes by file name without its folder, so "/b.js" comes before "/assets/z.js", although
// by path it is the other way round.
TEST_F(InterfaceFilesTest, EachScriptHasItsHashSourceInNameOrder) {
  std::vector<std::pair<std::string, std::string>> scripts;  // lower-case name, source
  for (const auto& [path, bytes] : dist_) {
    if (path.ends_with(".js")) scripts.emplace_back(lower(path.substr(path.rfind('/') + 1)), hash_source(bytes));
  }
  // Stable, so scripts whose lower-case names are equal stay in path order.
  std::stable_sort(scripts.begin(), scripts.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // Without scripts the comparison below would pass on two empty lists.
  ASSERT_FALSE(scripts.empty());
  std::vector<std::string> expected;
  for (const auto& script : scripts) expected.push_back(script.second);
  EXPECT_EQ(std::vector<std::string>(table_.script_hashes.begin(), table_.script_hashes.end()), expected);
  // Eight characters of 'sha256- with its opening quote, 44 of Base64 and the closing quote make
  // 53.
  for (std::string_view source : table_.script_hashes) EXPECT_EQ(source.size(), 53u);
  ASSERT_EQ(table_.page_hashes.size(), 1u);
  EXPECT_EQ(table_.page_hashes[0].page, "/index.html");
  EXPECT_TRUE(table_.page_hashes[0].sources.empty());
}

TEST_F(InterfaceFilesTest, HoldsThirtyVoicePreviewsOfTheAgreedFormat) {
  const char* voices[] = {"achernar", "achird", "algenib", "algieba", "alnilam", "aoede",
                          "autonoe", "callirrhoe", "charon", "despina", "enceladus", "erinome",
                          "fenrir", "gacrux", "iapetus", "kore", "laomedeia", "leda",
                          "orus", "puck", "pulcherrima", "rasalgethi", "sadachbia", "sadaltager",
                          "schedar", "sulafat", "umbriel", "vindemiatrix", "zephyr", "zubenelgenubi"};
  // The count catches a preview that is not in the list; the loop below catches a listed one that
  // is missing.
  std::size_t previews = 0;
  for (const auto& [path, bytes] : dist_) previews += path.starts_with("/voice-previews/");
  EXPECT_EQ(previews, std::size(voices));
  for (const char* voice : voices) {
    const std::string path = "/voice-previews/" + std::string(voice) + ".wav";
    const std::optional<shell::Bytes> bytes = table_.get(path);
    ASSERT_TRUE(bytes.has_value()) << path;
    const std::string_view wav = *bytes;
    // The last header field read below is at 40 and four bytes long, so 44 bytes cover all the
    // reads.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF") << path;
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ") << path;
    EXPECT_EQ(le32(wav, 16), 16u) << path;  // a plain PCM format chunk
    EXPECT_EQ(le16(wav, 20), 1u) << path;   // PCM
    EXPECT_EQ(le16(wav, 22), 1u) << path;   // mono
    EXPECT_EQ(le32(wav, 24), 24000u) << path;
    EXPECT_EQ(le16(wav, 34), 16u) << path;
    EXPECT_EQ(wav.substr(36, 4), "data") << path;  // so the header is 44 bytes
    // The samples must fill the rest of the file, with no further chunk after them.
    EXPECT_EQ(le32(wav, 40), wav.size() - 44) << path;
    // 24000 samples a second of two bytes on one channel are 48000 bytes a second, so the limits
    // allow from 177600 to 331200 bytes of sound.
    const double seconds = (wav.size() - 44) / 48000.0;
    EXPECT_GE(seconds, 3.7) << path;
    EXPECT_LE(seconds, 6.9) << path;
  }
}

TEST_F(InterfaceFilesTest, TheContextServesRequestsAsTheWindowMakesThem) {
  const shell::AssetSource& assets = *context_.assets;
  const std::string page = dist_.at("/index.html");
  const std::string script = main_script();
  for (const char* request : {"/", "/index.html", "/index.html/", "/no/such/file", "/nothing.js"}) {
    const shell::AssetResponse response = assets.serve(request);
    // Equality also shows that the built page is valid UTF-8, since serve() would otherwise have
    // replaced bytes in it.
    EXPECT_EQ(std::string_view(response.body), page) << request;
    EXPECT_EQ(response.content_type, "text/html; charset=utf-8") << request;
    ASSERT_EQ(response.headers.size(), 1u) << request;
    EXPECT_EQ(response.headers[0].first, "Content-Security-Policy");
    for (std::string_view source : table_.script_hashes) {
      EXPECT_NE(response.headers[0].second.find(source), std::string::npos) << source;
    }
  }
  // The query must be dropped before the lookup, or the script's name would miss and the page
  // would come back.
  const shell::AssetResponse main = assets.serve(script + "?x=1");
  EXPECT_EQ(std::string_view(main.body), dist_.at(script));
  EXPECT_EQ(main.content_type, "text/javascript; charset=utf-8");
  EXPECT_TRUE(main.headers.empty());
  // %2D is an escaped hyphen, so the file is found only if escapes are decoded before the lookup.
  const shell::AssetResponse wav = assets.serve("/voice%2Dpreviews/kore.wav");
  EXPECT_EQ(std::string_view(wav.body), dist_.at("/voice-previews/kore.wav"));
  EXPECT_EQ(wav.content_type, "audio/x-wav");
  EXPECT_TRUE(wav.headers.empty());
}

}  // namespace
}  // namespace morvane::config
