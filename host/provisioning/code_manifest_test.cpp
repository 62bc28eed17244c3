/*
 * Exercises the manifest chain end to end: a fixture makes a fresh Ed25519 key pair, signs
 * manifests with it and publishes them through a loopback server. The fault tests are tables whose
 * rows differ from a valid case in one respect and name the exact message expected. Signature
 * faults keep the manifest valid, and content faults are signed correctly, so each table reaches
 * the step it is about. The last tests cover the source kinds, the address variable and the choice
 * of the key line.
 */
#include "provisioning/code_manifest.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "distribution_server.h"
#include "platform/environment.h"
#include "provisioning/code_public_key.h"
#include "provisioning/distribution_addresses.h"
#include "provisioning/manifest_signature.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The length from sodium counts the terminating NUL, so 32 bytes need 45 characters and leave 44
// once it is removed. The variant used here is the standard alphabet with padding.
std::string base64(const unsigned char* bytes, std::size_t size) {
  std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

// The ordered JSON type keeps the members in this order, and the column numbers expected further
// down depend on it. The blanks around the second target show that targets are trimmed before they
// are compared.
Json valid_manifest() {
  return Json{{"schema_version", 1},
              {"version", "1.2.0"},
              {"min_app_version", "1.0.0"},
              {"required_runtime_loader_api_version", 1},
              {"targets", {"other", " x86_64-unknown-linux-gnu "}},
              {"required_capabilities", {"pytorch_cuda"}},
              {"url", "https://example.invalid/payload.zip"},
              {"sha256", std::string(64, 'a')},
              {"size_bytes", 10}};
}

// Works on its own copy, and replacing an existing key keeps its position, so the columns of the
// members before it do not move.
Json with(Json manifest, const std::string& key, Json value) {
  manifest[key] = std::move(value);
  return manifest;
}

// A key pair made for the test, and a folder served on loopback where
// manifests and their signatures are published.
class CodeManifest : public ::testing::Test {
 protected:
  CodeManifest() : server(dir.path()) {
    // sodium_init returns 1 when the library is already initialised, as happens from the second
    // test on, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("sodium");
    crypto_sign_keypair(public_key, secret_key);
    key_text = base64(public_key, sizeof public_key) + "\n";
  }
  ~CodeManifest() override { platform::Environment::clear_overlay(); }

  // Signs the exact bytes and returns 64 bytes as 88 Base64 characters, the last two of them
  // padding.
  std::string sign(const std::string& bytes) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size(), secret_key);
    return base64(signature, sizeof signature);
  }

  // Publishes the bytes with a signature text; the manifest's URL.
  std::string publish(const std::string& bytes, const std::string& signature_text) {
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the address is handed out. A later call overwrites the pair under the same
    // names.
    std::ofstream(dir.path() / "code.json", std::ios::binary) << bytes;
    std::ofstream(dir.path() / "code.json.sig", std::ios::binary) << signature_text;
    return server.url("/code.json");
  }

  // Gives the message of a failed load, or an empty string when the manifest is accepted, so one
  // comparison serves both kinds of row.
  std::string load_fault(const std::string& bytes, const std::string& signature_text,
                         const std::string& key) {
    const std::string url = publish(bytes, signature_text);
    Result<BackendCodeManifest> loaded = load_signed_code_manifest(url, key);
    return loaded ? "" : loaded.error();
  }

  test_support::TempDir dir;
  test_support::DistributionServer server;
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  std::string key_text;
};

TEST_F(CodeManifest, ValidManifestVerifiesAndIsRead) {
  const std::string bytes = valid_manifest().dump();
  const std::string url = publish(bytes, sign(bytes));
  // The blanks around the address must be gone before ".sig" is added, which the second recorded
  // path confirms.
  Result<BackendCodeManifest> loaded = load_signed_code_manifest(" " + url + " ", key_text);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->version, "1.2.0");
  EXPECT_EQ(loaded->size_bytes, 10u);
  const auto requests = server.requests();
  // Exactly two requests are expected, the manifest before its signature; nothing is downloaded
  // from the payload address inside it.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/code.json");
  EXPECT_EQ(requests[1].path, "/code.json.sig");
}

TEST_F(CodeManifest, SignatureAndKeyFaults) {
  const std::string bytes = valid_manifest().dump();
  const std::string good = sign(bytes);
  unsigned char other_public[crypto_sign_PUBLICKEYBYTES];
  unsigned char other_secret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(other_public, other_secret);
  // 63 bytes encode to 84 valid Base64 characters, so decoding succeeds and the length check alone
  // can refuse them.
  const unsigned char short_signature[63] = {};
  const unsigned char short_key[31] = {1};
  // At 32 bytes this key passes the length check, so the refusal must come from examining the
  // point itself.
  unsigned char identity[32] = {1};  // the neutral point: a small-order key
  struct Case {
    const char* name;
    std::string manifest;
    std::string signature;
    std::string key;
    std::string expected;  // empty: verifies
  };
  const std::string url = server.url("/code.json");
  // Blanks around the signature and comments around the key are tolerated, but the manifest is not
  // normalised: one more newline breaks the match. Leaving out the padding cuts the 88 characters
  // to 86 and is refused, so the decoder insists on it. The "\xff" row fails before Base64 is
  // tried, because the signature must first be valid UTF-8.
  const Case cases[] = {
      {"blanks around the signature", bytes, " \r\n" + good + "\n\n", key_text, ""},
      {"a key text with comments and CRLF", bytes, good,
       "# signing key\r\n\r\n  " + base64(public_key, 32) + "  \r\n", ""},
      {"one byte more", bytes + "\n", good, key_text,
       "Assinatura Ed25519 do manifesto de codigo nao confere."},
      {"another key", bytes, good, base64(other_public, 32),
       "Assinatura Ed25519 do manifesto de codigo nao confere."},
      {"not UTF-8", bytes, "\xff" + good, key_text,
       "Assinatura do manifesto de codigo invalida em '" + url +
           "': conteudo nao e UTF-8 valido"},
      {"not Base64", bytes, "not base64!", key_text,
       "Assinatura Base64 do manifesto de codigo invalida: Base64 padrao invalido"},
      {"padding left out", bytes, good.substr(0, good.size() - 2), key_text,
       "Assinatura Base64 do manifesto de codigo invalida: Base64 padrao invalido"},
      {"63 bytes", bytes, base64(short_signature, 63), key_text,
       "Assinatura Ed25519 do manifesto de codigo invalida: 63 bytes em vez de 64"},
      {"unconfigured", bytes, good, "UNCONFIGURED\n",
       "A chave publica Ed25519 do payload de backend nao foi configurada nesta versao do app."},
      {"only comments", bytes, good, "# none\n\n",
       "A chave publica Ed25519 do payload de backend nao foi configurada nesta versao do app."},
      {"key not Base64", bytes, good, "@@@@\n",
       "Chave publica do payload de backend invalida: Base64 padrao invalido"},
      {"key of 31 bytes", bytes, good, base64(short_key, 31),
       "Chave publica Ed25519 do payload deve conter 32 bytes."},
      {"key not a usable point", bytes, good, base64(identity, 32),
       "Chave publica Ed25519 invalida: o ponto nao pertence a curva"},
  };
  for (const Case& c : cases) EXPECT_EQ(load_fault(c.manifest, c.signature, c.key), c.expected) << c.name;
}

TEST_F(CodeManifest, ReadingAndCheckFaults) {
  // Every row is published under the same name, so one address serves all the expected messages.
  const std::string url = server.url("/code.json");
  const std::string invalid = "Manifesto de codigo de backend invalido em '" + url + "': ";
  struct Case {
    const char* name;
    std::string manifest;
    std::string expected;
  };
  // dump() writes no blanks, so columns can be counted from the text; they start at 1, while
  // string positions start at 0.
  const std::string v = valid_manifest().dump();
  Json without_url = valid_manifest();
  without_url.erase("url");
  // The absence is noticed at the closing brace, the last character, so the column equals the
  // length of the text.
  const std::string missing = without_url.dump();
  const std::string wrong_type = with(valid_manifest(), "size_bytes", "10").dump();
  // In the duplicate row the added text takes 16 columns and "schema_version":1, another 19, which
  // puts the second "version" at column 36. The huge number starts after 18 characters, at column
  // 19. In the UTF-8 row position 32 is the quote that closes "x"; the byte put there opens a
  // two-byte sequence that the following comma cannot complete, hence column 33. The oversized
  // body passes the limit of 4194304 bytes and fails while being fetched, before its signature
  // matters.
  const Case cases[] = {
      {"duplicate key", "{\"version\": \"1\"," + v.substr(1),
       invalid + "duplicate field `version` at line 1 column 36"},
      {"missing key", missing,  // at the closing brace
       invalid + "missing field `url` at line 1 column " + std::to_string(missing.size())},
      {"wrong type", wrong_type,
       invalid + "invalid type: string, expected unsigned 64-bit integer at line 1 column " +
           std::to_string(wrong_type.find("\"10\"") + 1)},
      {"huge number", with(valid_manifest(), "schema_version", 1e30).dump(),
       invalid + "invalid type: fractional number, expected unsigned 32-bit integer at line 1 "
                 "column 19"},
      {"invalid UTF-8", with(valid_manifest(), "version", "x").dump().replace(32, 1, "\xc3"),
       invalid + "invalid UTF-8 at line 1 column 33"},
      {"text after the object", v + " x", invalid + "trailing characters at line 1 column " +
                                              std::to_string(v.size() + 2)},
      {"megabytes of text", "[" + std::string(5 * 1024 * 1024, ' ') + "]",
       "Falha ao ler manifesto de codigo em '" + url + "': corpo maior que 4194304 bytes"},
      {"schema 2", with(valid_manifest(), "schema_version", 2).dump(),
       "Manifesto de codigo de backend incompleto em '" + url + "'."},
      {"blank version", with(valid_manifest(), "version", "  ").dump(),
       "Manifesto de codigo de backend incompleto em '" + url + "'."},
      {"blank url", with(valid_manifest(), "url", "").dump(),
       "Manifesto de codigo de backend incompleto em '" + url + "'."},
      {"version two dots", with(valid_manifest(), "version", " .. ").dump(), invalid + "version."},
      {"version with a slash", with(valid_manifest(), "version", "a/b").dump(), invalid + "version."},
      {"version absolute", with(valid_manifest(), "version", "/tmp").dump(), invalid + "version."},
      {"version of the archive folder", with(valid_manifest(), "version", " downloads ").dump(), invalid + "version."},
      {"version of the rejection folder", with(valid_manifest(), "version", "rejected").dump(), invalid + "version."},
      {"version of the active file", with(valid_manifest(), "version", "active.json").dump(), invalid + "version."},
      {"version of the highest file", with(valid_manifest(), "version", "highest.json").dump(), invalid + "version."},
      {"version of a temporary file", with(valid_manifest(), "version", "highest.json.tmp").dump(),
       invalid + "version."},
      {"version of an unpacking folder", with(valid_manifest(), "version", "1.2.0-extracting").dump(),
       invalid + "version."},
      {"version near a cache entry", with(valid_manifest(), "version", "downloads-1").dump(), ""},
      {"loader 2", with(valid_manifest(), "required_runtime_loader_api_version", 2).dump(),
       "Manifesto de codigo de backend em '" + url + "' exige loader API 2 e este app suporta 1."},
      {"sha256 of 63", with(valid_manifest(), "sha256", std::string(63, 'a')).dump(),
       invalid + "sha256/size_bytes."},
      {"sha256 not trimmed", with(valid_manifest(), "sha256", " " + std::string(63, 'a')).dump(),
       invalid + "sha256/size_bytes."},
      {"sha256 not hex", with(valid_manifest(), "sha256", std::string(63, 'a') + "g").dump(),
       invalid + "sha256/size_bytes."},
      {"sha256 upper case", with(valid_manifest(), "sha256", std::string(64, 'F')).dump(), ""},
      {"size 0", with(valid_manifest(), "size_bytes", 0).dump(), invalid + "sha256/size_bytes."},
      {"no target", with(valid_manifest(), "targets", Json::array({"x86_64-pc-windows-msvc"})).dump(),
       "Payload de backend em '" + url + "' nao suporta o target 'x86_64-unknown-linux-gnu'."},
      {"capability case", with(valid_manifest(), "required_capabilities", {"PyTorch_CUDA"}).dump(),
       "Payload de backend em '" + url + "' nao exige pytorch_cuda."},
      {"newer app", with(valid_manifest(), "min_app_version", "1.0.3-beta.16").dump(),
       "Payload de backend exige app 1.0.3-beta.16 ou superior; esta versao e 1.0.3-beta.15."},
      {"this app", with(valid_manifest(), "min_app_version", "1.0.3-beta.15").dump(), ""},
      {"older app", with(valid_manifest(), "min_app_version", "1.0.3").dump(), ""},
  };
  for (const Case& c : cases) {
    // Each manifest is signed as it stands, faults included, so verification succeeds and the
    // message comes from reading or checking. The oversized one fails earlier, in the fetch. Among
    // the version rows, "downloads" is refused but "downloads-1" is accepted, so that reserved
    // name is compared whole.
    EXPECT_EQ(load_fault(c.manifest, sign(c.manifest), key_text), c.expected) << c.name;
  }
}

TEST_F(CodeManifest, FetchFromEverySourceKind) {
  const std::string bytes = valid_manifest().dump();
  publish(bytes, sign(bytes));
  const std::string path = (dir.path() / "code.json").string();
  EXPECT_TRUE(load_signed_code_manifest(path, key_text));
  EXPECT_TRUE(load_signed_code_manifest("file://" + path, key_text));
  EXPECT_TRUE(server.requests().empty());

  const Result<std::string> missing = fetch_code_manifest("file://" + path + ".none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Falha ao ler manifesto local de codigo '" + path +
                                 ".none': No such file or directory");

  // Only the signature is removed, so the manifest itself still downloads. The message must name
  // the ".sig" address, which shows that an unsigned manifest is not accepted.
  fs::remove(dir.path() / "code.json.sig");
  Result<BackendCodeManifest> unsigned_manifest =
      load_signed_code_manifest(server.url("/code.json"), key_text);
  ASSERT_FALSE(unsigned_manifest);
  EXPECT_EQ(unsigned_manifest.error(), "Download do manifesto de codigo falhou em '" +
                                           server.url("/code.json.sig") + "' (HTTP 404).");

  // The redirect leads to a file that does not exist. The 404 shows that it was followed, while
  // the message still names the address first asked for.
  server.queue({.status = 302, .location = "/gone.json"});
  const Result<std::string> redirected = fetch_code_manifest(server.url("/moved.json"));
  ASSERT_FALSE(redirected);
  EXPECT_EQ(redirected.error(), "Download do manifesto de codigo falhou em '" +
                                    server.url("/moved.json") + "' (HTTP 404).");

  // Nothing is expected to listen on port 1, so the connection itself fails. The cause after the
  // address can vary, so only the part before it is compared.
  const std::string closed = "http://127.0.0.1:1/code.json";
  const Result<std::string> refused = fetch_code_manifest(closed);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Falha ao baixar manifesto de codigo em '" + closed + "': "))
      << refused.error();
}

TEST(CodeManifestAddress, VariableOrDefault) {
  // Blanks alone count as unset and give the default, whereas the real value further down comes
  // back trimmed.
  platform::Environment::set_overlay("MORVANE_BACKEND_CODE_MANIFEST_URL", "  \t");
  EXPECT_EQ(code_manifest_address(), default_code_manifest_url());
  EXPECT_TRUE(default_code_manifest_url().starts_with("https://"));
  EXPECT_TRUE(default_code_manifest_url().ends_with("/manifests/backend-code-manifest.json"));
  platform::Environment::set_overlay("MORVANE_BACKEND_CODE_MANIFEST_URL", " /srv/code.json ");
  EXPECT_EQ(code_manifest_address(), "/srv/code.json");
  // This test has no fixture to clear the overlay for it. The checks above are EXPECT, which carry
  // on after a failure, so this line is still reached.
  platform::Environment::clear_overlay();
}

// The built-in text is a marker rather than a key, and public_key_line answers it with nothing,
// the same as for an empty text.
TEST(PublicKeyLine, BuildWithoutAKeyFileHasNone) {
  EXPECT_EQ(built_in_code_public_key(), "UNCONFIGURED\n");
  EXPECT_FALSE(public_key_line(built_in_code_public_key()));
}

TEST(PublicKeyLine, Rules) {
  // The blank line and the comment are passed over, the first remaining line is taken without its
  // blanks and carriage return, and "next" is ignored.
  EXPECT_EQ(public_key_line("\n# c\r\n  KEY  \r\nnext\n"), "KEY");
  EXPECT_FALSE(public_key_line("UNCONFIGURED\n"));
  EXPECT_FALSE(public_key_line(""));
}

}  // namespace
}  // namespace morvane::provisioning
