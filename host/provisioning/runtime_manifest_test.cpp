/*
 * Drives validate_runtime_manifest and load_runtime_manifest with manifests built in memory. The
 * helpers start from a complete entry and a case then alters the part it is about, so a failing
 * row points at one rule. Validation rows compare the error message, with an empty one meaning
 * success. Loading rows put manifests behind a test server and in a temporary folder, point two
 * environment variables at them and check which one wins. The winner is recognised by a tag in its
 * version, which travels from tagged() through the loader to choose().
 */
#include "provisioning/runtime_manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "distribution_server.h"
#include "platform/environment.h"
#include "provisioning/distribution_addresses.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const std::string kTarget = "x86_64-unknown-linux-gnu";

// Complete enough to pass at schema 3, the strictest level used here, so a case that alters it
// fails for its own reason and not for some other gap.
Json entry() {
  return Json{{"url", "https://example.invalid/rt.zip"},
              {"sha256", std::string(64, 'a')},
              {"size_bytes", 100},
              {"capabilities", {{"pytorch_cuda", {{"required_files", {"_internal/torch.so"}}}}}},
              {"code_loader", {{"api_version", 1}, {"required_files", {"loader/boot.py"}}}}};
}

// A null schema leaves the key out instead of writing null, which is how the implied schema 1 gets
// tested. The key goes in first and ordered_json keeps insertion order.
Json manifest(Json schema, std::string version, Json runtime = entry()) {
  Json document;
  if (!schema.is_null()) document["schema_version"] = std::move(schema);
  document["version"] = std::move(version);
  document["runtimes"] = {{kTarget, std::move(runtime)}};
  return document;
}

// Works on a copy, so one case cannot leak into the next. A nullptr value stores a JSON null with
// the key still present; use without() to test a missing key.
Json with(Json object, const std::string& key, Json value) {
  object[key] = std::move(value);
  return object;
}

Json without(Json object, const std::string& key) {
  object.erase(key);
  return object;
}

// Keeps the capability name valid and varies the file list alone, so a failure comes from the
// files.
Json capability(Json files) { return {{"pytorch_cuda", {{"required_files", std::move(files)}}}}; }

TEST(ValidateRuntimeManifest, Table) {
  const std::string s = "/opt/app/backend-runtime-manifest.json";
  const std::string invalid = "Manifesto de runtime on-demand invalido em '" + s + "': ";
  const std::string t = "'" + kTarget + "'";
  const std::string where = " no manifesto '" + s + "'";
  // Raw text, because assigning through the Json helpers keeps one value per key and could not
  // produce a repeated field.
  const std::string duplicated = "{\"schema_version\": 1, \"schema_version\": 2, \"version\": \"1\"}";
  const std::string two_targets =
      "{\"version\": \"1\", \"runtimes\": {\"a\": {\"url\": \"first\"}, \"a\": {\"url\": \"second\"}}}";
  // Holds two runtimes, the sound kTarget one and an aarch64 one without a size. The expected
  // failure shows that entries for foreign targets are validated too.
  Json other_target = manifest(2, "1");
  other_target["runtimes"]["aarch64"] = without(entry(), "size_bytes");
  // expected is the whole message, except for two parenthesised markers that the loop below turns
  // into a comparison of the beginning only.
  struct Case {
    const char* name;
    std::string text;
    std::string expected;  // empty: valid
  };
  // The rows show what each schema adds. Schema 1 accepts an empty runtime, but capabilities that
  // are present must already have a name and safe files. Schema 2 demands sha256, a size above
  // zero and pytorch_cuda. Schema 3 adds a code_loader with api_version 1 and safe files. At
  // schema 2 the loader's values go unchecked, yet a missing api_version still fails, because that
  // is a parsing error. Columns count from 1: in the null schema row the brace, the 16-character
  // key, the colon and a blank fill 19 columns, so null starts at 20.
  const Case cases[] = {
      {"schema 1 needs little", manifest(Json(), "1", Json::object()).dump(), ""},
      {"schema 3 in full", manifest(3, "1.0.0").dump(), ""},
      {"blanks around the version", manifest(1, "  1.2  ").dump(), ""},
      {"null schema", manifest(nullptr, "1").dump().insert(1, "\"schema_version\": null, "),
       invalid + "invalid type: null, expected unsigned 32-bit integer at line 1 column 20"},
      {"repeated schema", duplicated, invalid + "duplicate field `schema_version` at line 1 column 23"},
      {"no version", without(manifest(1, "1"), "version").dump(),
       invalid + "missing field `version` at line 1 column " +
           std::to_string(without(manifest(1, "1"), "version").dump().size())},
      {"no runtimes", "{\"version\": \"1\"}", invalid + "missing field `runtimes` at line 1 column 16"},
      {"huge size", manifest(1, "1", with(entry(), "size_bytes", 1)).dump().replace(
                        manifest(1, "1").dump().find("\"size_bytes\":1") + 13, 1, std::string(25, '9')),
       "(out of range)"},
      {"text after the document", manifest(1, "1").dump() + "\n{}",
       invalid + "trailing characters at line 2 column 1"},
      {"blank version", manifest(1, " \t").dump(),
       "Manifesto de runtime on-demand sem versao em '" + s + "'."},
      {"version with a slash", manifest(1, "1/2").dump(),
       invalid + "a versao '1/2' nao e um nome de pasta."},
      {"version with a backslash", manifest(1, "1\\2").dump(),
       invalid + "a versao '1\\2' nao e um nome de pasta."},
      {"version of two dots", manifest(1, " .. ").dump(),
       invalid + "a versao '..' nao e um nome de pasta."},
      {"no runtimes at all", "{\"version\": \"1\", \"runtimes\": {}}",
       "Manifesto de runtime on-demand sem runtimes em '" + s + "'."},
      {"sha256 of 63", manifest(2, "1", with(entry(), "sha256", std::string(63, 'a'))).dump(),
       "Runtime " + t + where + " exige sha256 hexadecimal de 64 caracteres."},
      {"sha256 not hex", manifest(2, "1", with(entry(), "sha256", std::string(63, 'a') + "x")).dump(),
       "Runtime " + t + where + " exige sha256 hexadecimal de 64 caracteres."},
      {"sha256 absent", manifest(2, "1", without(entry(), "sha256")).dump(),
       "Runtime " + t + where + " exige sha256 hexadecimal de 64 caracteres."},
      {"sha256 upper case, trimmed", manifest(2, "1", with(entry(), "sha256", " " + std::string(64, 'F') + " ")).dump(), ""},
      {"size 0 at schema 2", manifest(2, "1", with(entry(), "size_bytes", 0)).dump(),
       "Runtime " + t + where + " exige size_bytes maior que zero."},
      {"size null at schema 2", manifest(2, "1", with(entry(), "size_bytes", nullptr)).dump(),
       "Runtime " + t + where + " exige size_bytes maior que zero."},
      {"size 0 at schema 1", manifest(1, "1", with(entry(), "size_bytes", 0)).dump(), ""},
      {"another target without size", other_target.dump(),
       "Runtime 'aarch64'" + where + " exige size_bytes maior que zero."},
      {"no pytorch_cuda", manifest(2, "1", with(entry(), "capabilities", Json::object())).dump(),
       "Runtime universal " + t + where + " nao declara a capacidade obrigatoria 'pytorch_cuda'."},
      {"capability without files",
       manifest(1, "1", with(entry(), "capabilities", capability(Json::array()))).dump(),
       "Capacidade de runtime invalida em " + t + where + ": nome e required_files sao obrigatorios."},
      {"capability of a blank name",
       manifest(1, "1", with(entry(), "capabilities", {{" ", {{"required_files", {"a"}}}}})).dump(),
       "Capacidade de runtime invalida em " + t + where + ": nome e required_files sao obrigatorios."},
      {"capability files absent",
       manifest(1, "1", with(entry(), "capabilities", {{"cpu", Json::object()}})).dump(),
       "Capacidade de runtime invalida em " + t + where + ": nome e required_files sao obrigatorios."},
      {"parent step", manifest(1, "1", with(entry(), "capabilities", capability({"a/../b"}))).dump(),
       "Arquivo obrigatorio inseguro ou invalido 'a/../b' na capacidade 'pytorch_cuda' do runtime " + t + "."},
      {"drive letter", manifest(1, "1", with(entry(), "capabilities", capability({"C:\\x"}))).dump(),
       "Arquivo obrigatorio inseguro ou invalido 'C:\\x' na capacidade 'pytorch_cuda' do runtime " + t + "."},
      {"root", manifest(1, "1", with(entry(), "capabilities", capability({"/x"}))).dump(),
       "Arquivo obrigatorio inseguro ou invalido '/x' na capacidade 'pytorch_cuda' do runtime " + t + "."},
      {"blank file", manifest(1, "1", with(entry(), "capabilities", capability({"  "}))).dump(),
       "Arquivo obrigatorio inseguro ou invalido '  ' na capacidade 'pytorch_cuda' do runtime " + t + "."},
      {"safe forms", manifest(1, "1", with(entry(), "capabilities", capability({"./a\\b", "c/d"}))).dump(), ""},
      {"schema 3 without loader", manifest(3, "1", with(entry(), "code_loader", nullptr)).dump(),
       "Runtime " + t + where + " exige code_loader no schema 3."},
      {"schema 3 loader api 2",
       manifest(3, "1", with(entry(), "code_loader", {{"api_version", 2}, {"required_files", {"a"}}})).dump(),
       "code_loader invalido no runtime " + t + " do manifesto '" + s + "'."},
      {"schema 3 loader without files",
       manifest(3, "1", with(entry(), "code_loader", {{"api_version", 1}})).dump(),
       "code_loader invalido no runtime " + t + " do manifesto '" + s + "'."},
      {"schema 3 unsafe loader file",
       manifest(3, "1", with(entry(), "code_loader", {{"api_version", 1}, {"required_files", {"../boot.py"}}})).dump(),
       "Arquivo exigido inseguro ou invalido no code_loader do runtime " + t + ": '../boot.py'."},
      {"schema 2 loader is not checked",
       manifest(2, "1", with(entry(), "code_loader", {{"api_version", 7}})).dump(), ""},
      {"loader without api version",
       manifest(2, "1", with(entry(), "code_loader", {{"required_files", {"a"}}})).dump(),
       "(missing api_version)"},
  };
  for (const Case& c : cases) {
    Result<BackendRuntimeManifest> result = validate_runtime_manifest(c.text, s);
    // Success becomes an empty string, so the same comparison serves valid and invalid rows, and
    // an unexpected error is printed in full.
    const std::string fault = result ? "" : result.error();
    // This row edits the dumped text: 13 is the length of "size_bytes": with its quotes and colon,
    // so the replacement hits the digit 1 and puts 25 nines there, beyond the 20 digits of the
    // largest 64-bit value. The column is left out of the comparison.
    if (c.expected == "(out of range)") {
      EXPECT_TRUE(fault.starts_with(invalid + "number out of range, expected unsigned 64-bit integer at line 1"))
          << c.name << ": " << fault;
    } else if (c.expected == "(missing api_version)") {
      EXPECT_TRUE(fault.starts_with(invalid + "missing field `api_version` at line 1")) << c.name << ": " << fault;
    } else {
      EXPECT_EQ(fault, c.expected) << c.name;
    }
  }
  // Unlike a repeated schema_version, a repeated runtime name is accepted and the later entry
  // replaces the earlier one.
  Result<BackendRuntimeManifest> kept = validate_runtime_manifest(two_targets, s);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->runtimes.at("a").url, "second");
  // Blanks are ignored when the version is checked but stay in the result, so code that builds a
  // folder name from it has to trim it first.
  Result<BackendRuntimeManifest> untrimmed = validate_runtime_manifest(manifest(1, " 1.2 ").dump(), s);
  ASSERT_TRUE(untrimmed);
  EXPECT_EQ(untrimmed->version, " 1.2 ");
  EXPECT_EQ(untrimmed->schema_version, 1u);
}

// One choice: what the remote server answers and which local manifests exist.
struct Choice {
  const char* name;
  std::optional<Json> remote;     // nothing: the server answers 404
  std::optional<Json> packaged;   // in the resource folder
  std::optional<Json> named;      // the file MORVANE_BACKEND_RUNTIME_MANIFEST names
  std::string expected;           // "local", "named", "remote", or the message
};

// Gives each test its own folder and server, with "served" for what the server offers and
// "resources" for the packaged manifest.
class LoadRuntimeManifest : public ::testing::Test {
 protected:
  LoadRuntimeManifest() : server(dir.path() / "served") {
    fs::create_directories(dir.path() / "served");
    fs::create_directories(dir.path() / "resources");
  }
  // The overlay is set through static calls and would outlive the fixture, so it is cleared here
  // to keep these addresses out of later tests.
  ~LoadRuntimeManifest() override { platform::Environment::clear_overlay(); }

  // "remote", "local" or "named" for the manifest chosen (its `version`
  // carries the name), else the message.
  std::string choose(const Choice& c) {
    // Rows of a table share one fixture, so the files of the previous row must go first; otherwise
    // a row that expects a 404 would be served the old manifest. A leftover named.json does no
    // harm, as the variable points to it only when the row writes it.
    fs::remove(dir.path() / "served" / "m.json");
    fs::remove(dir.path() / "resources" / kPackagedRuntimeManifest);
    if (c.remote) write(dir.path() / "served" / "m.json", c.remote->dump());
    if (c.packaged) write(dir.path() / "resources" / kPackagedRuntimeManifest, c.packaged->dump());
    if (c.named) write(dir.path() / "named.json", c.named->dump());
    platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_MANIFEST_URL", url());
    // Without a named file the variable holds the resources folder, which is not a file, and the
    // rows then expect the packaged manifest. Setting it in both cases also hides a value from the
    // machine running the tests.
    platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_MANIFEST",
                                       c.named ? (dir.path() / "named.json").string()
                                               : (dir.path() / "resources").string());
    Result<BackendRuntimeManifest> chosen =
        load_runtime_manifest(dir.path() / "resources", std::chrono::seconds(5));
    if (!chosen) return chosen.error();
    const std::string& version = chosen->version;
    // "1.10.0-local" gives "local". Without a dash, npos + 1 wraps to 0 and the whole version
    // comes back, which then shows up in the failed comparison.
    return version.substr(version.find('-') + 1);
  }

  std::string url() const { return server.url("/m.json"); }
  std::string packaged() const { return (dir.path() / "resources" / kPackagedRuntimeManifest).string(); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // loader runs; an existing file is overwritten.
  static void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // Must stay declared before server: the server's constructor takes a path inside this folder,
  // and destruction in reverse order stops the server before the folder goes.
  test_support::TempDir dir;
  test_support::DistributionServer server;
};

// The tag must not take part in the version comparison: "2.0.1-remote" and "2.0.1-local" have to
// tie, or the rows about equal versions would no longer test the schema rule.
Json tagged(Json schema, const std::string& version, const std::string& tag, Json runtime = entry()) {
  return manifest(std::move(schema), version + "-" + tag, std::move(runtime));
}

TEST_F(LoadRuntimeManifest, ChoiceTable) {
  // Common start of the message when the local manifest is absent. The reason that follows depends
  // on the remote side, and a valid remote does not make up for the missing local one.
  const std::string missing_local = std::string("Runtime on-demand nao configurado: manifesto '") +
                                    kPackagedRuntimeManifest + "' nao encontrado no app. Erro remoto: ";
  // Newer, but offers only aarch64. It is still expected to win, since the choice goes by version
  // and not by whether the running target is listed.
  Json no_target = tagged(3, "9.0", "remote");
  no_target["runtimes"] = {{"aarch64", entry()}};
  // Remotes that must lose for another reason carry version 9.0, so comparing versions alone would
  // wrongly pick them. A bad remote falls back to the local manifest, while a bad local one is an
  // error even beside a good remote. Version parts compare as numbers: 1.10 beats 1.2 because 10
  // is above 2, though as text it would sort lower. The last row needs the whole host to be
  // examined, as "127.example.invalid" merely begins like a loopback address.
  const Choice cases[] = {
      {"no local, a valid remote", tagged(3, "1.0", "remote"), std::nullopt, std::nullopt,
       missing_local + "manifesto local ausente"},
      {"no local, a failing remote", std::nullopt, std::nullopt, std::nullopt,
       missing_local + "Download do manifesto de runtime falhou em '" + url() + "' (HTTP 404)."},
      {"an invalid local, a newer valid remote", tagged(3, "9.0", "remote"), manifest(3, " "),
       std::nullopt, "Manifesto de runtime on-demand sem versao em '" + packaged() + "'."},
      {"no remote", std::nullopt, tagged(3, "1.0", "local"), std::nullopt, "local"},
      {"an invalid remote", with(tagged(3, "9.0", "remote"), "runtimes", Json::object()),
       tagged(3, "1.0", "local"), std::nullopt, "local"},
      {"numeric order: local 1.10 over remote 1.2", tagged(3, "1.2.0", "remote"),
       tagged(3, "1.10.0", "local"), std::nullopt, "local"},
      {"a newer remote", tagged(3, "1.3", "remote"), tagged(3, "1.2", "local"), std::nullopt, "remote"},
      {"same version, higher local schema", tagged(2, "2.0.1", "remote"), tagged(3, "2.0.1", "local"),
       std::nullopt, "local"},
      {"same version, same schema", tagged(3, "2.0.1", "remote"), tagged(3, "2.0.1", "local"),
       std::nullopt, "remote"},
      {"same version, higher remote schema", tagged(3, "2.0.1", "remote"), tagged(2, "2.0.1", "local"),
       std::nullopt, "remote"},
      {"a newer remote without this target", no_target, tagged(3, "1.0", "local"), std::nullopt, "remote"},
      {"the named local file over the packaged one", std::nullopt, tagged(3, "1.0", "local"),
       tagged(3, "1.0", "named"), "named"},
      {"a remote archive that is a local file", tagged(3, "9.0", "remote", with(entry(), "url", "file:///etc/passwd")),
       tagged(3, "1.0", "local"), std::nullopt, "local"},
      {"a remote archive over plain http elsewhere",
       tagged(3, "9.0", "remote", with(entry(), "url", "http://example.invalid/rt.zip")),
       tagged(3, "1.0", "local"), std::nullopt, "local"},
      {"a remote archive over loopback http",
       tagged(3, "9.0", "remote", with(entry(), "url", "http://127.0.0.1:9/rt.zip")),
       tagged(3, "1.0", "local"), std::nullopt, "remote"},
      {"a remote archive over http to a host that only starts like loopback",
       tagged(3, "9.0", "remote", with(entry(), "url", "http://127.example.invalid/rt.zip")),
       tagged(3, "1.0", "local"), std::nullopt, "local"},
  };
  for (const Choice& c : cases) EXPECT_EQ(choose(c), c.expected) << c.name;
}

// In the table a local manifest takes over and hides why the remote was refused. With no local one
// the reason must reach the caller, naming both the address and the runtime.
TEST_F(LoadRuntimeManifest, RefusedRemoteArchiveIsTheRemoteFailure) {
  // The name and the expected text stay empty because choose() does not read them.
  const Choice c = {"", tagged(3, "9.0", "remote", with(entry(), "url", "file:///etc/passwd")),
                    std::nullopt, std::nullopt, ""};
  EXPECT_EQ(choose(c), std::string("Runtime on-demand nao configurado: manifesto '") +
                           kPackagedRuntimeManifest +
                           "' nao encontrado no app. Erro remoto: Manifesto de runtime remoto "
                           "recusado em '" + url() + "': o runtime '" + kTarget +
                           "' aponta para um arquivo fora de https.");
}

TEST_F(LoadRuntimeManifest, BlankUrlVariableMeansTheDefault) {
  platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_MANIFEST_URL", "  ");
  // The folder does not exist, so no packaged manifest can stand in and the remote failure ends up
  // in the message.
  Result<BackendRuntimeManifest> chosen = load_runtime_manifest(dir.path() / "missing", std::chrono::seconds(3));
  ASSERT_FALSE(chosen);
  // Searching with the quotes included matches the complete address, not a longer one that merely
  // contains it.
  EXPECT_NE(chosen.error().find("'" + default_runtime_manifest_url() + "'"), std::string::npos)
      << chosen.error();
}

// A resource folder that could not be determined arrives as an error inside the Result. The loader
// must treat it like an absent manifest and report the general message, not pass on "sem pasta".
TEST_F(LoadRuntimeManifest, UnresolvedResourceFolderCountsAsNoPackagedManifest) {
  Result<fs::path> unresolved = make_error("sem pasta");
  platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_MANIFEST_URL", url());
  Result<BackendRuntimeManifest> chosen = load_runtime_manifest(unresolved, std::chrono::seconds(5));
  ASSERT_FALSE(chosen);
  EXPECT_TRUE(chosen.error().starts_with("Runtime on-demand nao configurado: ")) << chosen.error();
}

}  // namespace
}  // namespace morvane::provisioning
