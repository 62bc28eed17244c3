// Runs against a real keyring (see in-private-keyring.sh).
#include "app/secret_store.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "test_support/temp_dir.h"

namespace morvane::app {
namespace {

namespace fs = std::filesystem;

// Read, store and delete must give this same message for a refused key, so the tests compare it
// for equality.
constexpr auto kInvalidKey = "Identificador de segredo invalido.";

// A file that cannot be opened comes back as an empty string, so comparing with known content also
// catches a file that is gone.
std::string read_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The temporary stream flushes and closes at the end of the statement, so the bytes are on file
// before the next call reads them.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Directory order is unspecified, hence the sort. Everything in the folder is listed, so a
// leftover temporary file would show up too.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions(); }

// Each test gets its own temporary home, in which neither the data folder nor the store's folder
// exists yet; the store has to make both.
class SecretStoreTest : public ::testing::Test {
 protected:
  SecretStoreTest()
      : protector_(std::make_shared<platform::SecretProtector>("com.morvane.desktop.TestKey",
                                                               "Chave de teste")),
        store_{[this]() -> Result<fs::path> { return data_dir(); }, protector_} {}

  fs::path data_dir() const { return home_.path() / "data" / "com.morvane.desktop"; }
  fs::path folder() const { return data_dir() / "secure-storage"; }

  // Nothing is returned both for a missing secret and for a failed read, but the failed read has
  // by then been recorded as a test failure.
  std::optional<std::string> read(std::string_view key) {
    auto secret = secure_read_secret(store_, key);
    EXPECT_TRUE(secret) << secret.error();
    return secret ? *secret : std::nullopt;
  }

  std::string read_error(std::string_view key) {
    auto secret = secure_read_secret(store_, key);
    EXPECT_FALSE(secret);
    return secret ? "" : secret.error();
  }

  // The order matters: members are initialized as declared, and store_ takes its copy of
  // protector_ in the constructor.
  test_support::TempDir home_;
  std::shared_ptr<platform::SecretProtector> protector_;
  SecretStore store_;
};

TEST_F(SecretStoreTest, StoredValuesReadBackExactlyFromPrivateFilesThatDoNotHoldThem) {
  std::string large;
  // Numbered pieces are added until the text reaches 3,000,000 bytes, so the large value is not
  // one repeated block.
  for (int i = 0; large.size() < 3'000'000; ++i) large += "chave-" + std::to_string(i) + "-ção;";
  // The explicit length 4 keeps both null bytes; without it the string would end after "a".
  const std::string values[] = {"[\"k1\"]", "", std::string("a\0b\0", 4), "olá 😀 \u2028", large};
  for (const auto& value : values) {
    ASSERT_TRUE(secure_store_secret(store_, "gemini_keys", value));
    EXPECT_EQ(read("gemini_keys"), value);
    const auto file = folder() / "gemini_keys.bin";
    const std::string bytes = read_bytes(file);
    // A sealed file is 41 bytes longer than its value: the empty value gives 41 bytes and the 6
    // bytes of ["k1"] give 47.
    EXPECT_EQ(bytes.size(), 1 + 24 + value.size() + 16);
    // Searching for an empty string succeeds at position 0, so the empty value has to skip this
    // check.
    if (!value.empty()) {
      EXPECT_EQ(bytes.find(value), std::string::npos);
    }
    EXPECT_EQ(mode_of(file), fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(mode_of(folder()), fs::perms::owner_all);
  // All the values went to one key, so a single name shows that each replaced the last and left no
  // temporary file behind.
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"gemini_keys.bin"});
}

TEST_F(SecretStoreTest, MissingSecretsAreNothingAndDeletingThemSucceeds) {
  EXPECT_EQ(read("never_stored"), std::nullopt);
  // Even a read that finds nothing creates the folder, because naming the key's file prepares it.
  EXPECT_TRUE(fs::is_directory(folder()));
  ASSERT_TRUE(secure_store_secret(store_, "k", "v"));
  ASSERT_TRUE(secure_store_secret(store_, "other", "w"));
  EXPECT_TRUE(secure_delete_secret(store_, "k"));
  EXPECT_TRUE(secure_delete_secret(store_, "k"));
  EXPECT_EQ(read("k"), std::nullopt);
  EXPECT_EQ(read("other"), "w");
}

TEST_F(SecretStoreTest, KeysFollowTheRuleAndNeverReachOutsideTheFolder) {
  // "." and ".." are harmless as keys because the suffix is added to them: they become the plain
  // file names "..bin" and "...bin". The run of 64 letters is the longest key allowed.
  const std::string valid[] = {"a", std::string(64, 'z'), ".", "..", "A-z_0.9", "gemini_keys"};
  for (const auto& key : valid) {
    ASSERT_TRUE(secure_store_secret(store_, key, "v:" + key)) << key;
    EXPECT_EQ(read(key), "v:" + key);
    EXPECT_TRUE(fs::is_regular_file(folder() / (key + ".bin"))) << key;
  }
  EXPECT_EQ(names_in(folder()).size(), std::size(valid));
  ASSERT_TRUE(secure_delete_secret(store_, ".."));
  EXPECT_FALSE(fs::exists(folder() / "...bin"));

  // Here 65 letters is one too many, and "a\0b" needs its length of 3, or it would shrink to the
  // valid key "a". The accented letters are refused because they are not ASCII.
  const std::string invalid[] = {"",    std::string(65, 'z'), "a/b", "a\\b", "a b",  "a:b",
                                 "ç",   std::string("a\0b", 3), "../x", "a\n", "é"};
  // The valid keys above created the data folder. It is removed so that the last check can show
  // that no refused key brought it back.
  fs::remove_all(home_.path() / "data");
  for (const auto& key : invalid) {
    EXPECT_EQ(secure_store_secret(store_, key, "v").error(), kInvalidKey) << key;
    EXPECT_EQ(read_error(key), kInvalidKey) << key;
    EXPECT_EQ(secure_delete_secret(store_, key).error(), kInvalidKey) << key;
  }
  EXPECT_FALSE(fs::exists(home_.path() / "data"));
}

TEST_F(SecretStoreTest, AFolderThatCannotBeFoundOrMadeIsReported) {
  // The store calls data_dir anew on each operation, so replacing the function takes effect at
  // once.
  store_.data_dir = []() -> Result<fs::path> { return make_error("a variavel HOME nao esta definida"); };
  const std::string not_found = "Falha ao localizar dados protegidos: a variavel HOME nao esta definida";
  EXPECT_EQ(read_error("k"), not_found);
  EXPECT_EQ(secure_store_secret(store_, "k", "v").error(), not_found);
  EXPECT_EQ(secure_delete_secret(store_, "k").error(), not_found);

  store_.data_dir = [this]() -> Result<fs::path> { return data_dir(); };
  fs::create_directories(data_dir());
  // A plain file now sits where the folder belongs, while its parent exists, so the failure comes
  // from making the folder itself.
  write_bytes(folder(), "not a folder");
  const std::string not_made = "Falha ao preparar dados protegidos: File exists";
  EXPECT_EQ(read_error("k"), not_made);
  EXPECT_EQ(secure_store_secret(store_, "k", "v").error(), not_made);
  EXPECT_EQ(secure_delete_secret(store_, "k").error(), not_made);
  EXPECT_EQ(read_bytes(folder()), "not a folder");
}

TEST_F(SecretStoreTest, AFolderNamedLikeASecretFileIsNoSecretAndIsNeverRemoved) {
  // With a folder at the secret's path, reading reports nothing stored, while storing and deleting
  // report an error.
  fs::create_directories(folder() / "k.bin");
  EXPECT_EQ(read("k"), std::nullopt);
  EXPECT_EQ(secure_store_secret(store_, "k", "v").error(), "Falha ao salvar segredo protegido: Is a directory");
  EXPECT_EQ(secure_delete_secret(store_, "k").error(), "Falha ao remover segredo protegido: Is a directory");
  EXPECT_TRUE(fs::is_directory(folder() / "k.bin"));
  // The failed store must also clear away any file it had begun, so only the folder remains.
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"k.bin"});
}

TEST_F(SecretStoreTest, AFailedWriteLeavesTheEarlierSecretWhole) {
  ASSERT_TRUE(secure_store_secret(store_, "gemini_keys", "[\"k1\",\"k2\"]"));
  const std::string before = read_bytes(folder() / "gemini_keys.bin");
  // Files may not grow past 4 KiB for a moment, so the write of a larger
  // secret fails midway.
  std::signal(SIGXFSZ, SIG_IGN);
  // The limit applies to the whole process, so the old value is kept to be put back.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered. With the hard limit unchanged, an unprivileged process may
  // raise the soft one again.
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  Status stored = secure_store_secret(store_, "gemini_keys", std::string(10'000, 'k'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit is restored before this check because a failed ASSERT leaves the test at once, and
  // later tests would then run under 4 KiB.
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "Falha ao salvar segredo protegido: File too large");
  EXPECT_EQ(read_bytes(folder() / "gemini_keys.bin"), before);
  EXPECT_EQ(read("gemini_keys"), "[\"k1\",\"k2\"]");
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"gemini_keys.bin"});
}

TEST_F(SecretStoreTest, FilesThatCannotBeOpenedAreReportedAndLeftInPlace) {
  ASSERT_TRUE(secure_store_secret(store_, "k", "[\"k1\"]"));
  const auto file = folder() / "k.bin";
  std::string tampered = read_bytes(file);
  // The file has 41 + 6 = 47 bytes, so index 30 lies inside it. Flipping one bit changes the
  // content but not the size.
  tampered[30] = static_cast<char>(tampered[30] ^ 0x20);
  write_bytes(file, tampered);
  EXPECT_EQ(read_error("k"),
            "Falha ao abrir segredo protegido no Windows: o conteudo foi alterado ou protegido por outra chave");
  EXPECT_EQ(read_bytes(file), tampered);

  write_bytes(file, "");
  EXPECT_EQ(read_error("k"), "Falha ao abrir segredo protegido no Windows: o conteudo nao tem o formato esperado");

  // Sealed properly, but not a text.
  write_bytes(file, *protector_->protect("ok \xC3("));
  // 0xC3 opens a two-byte UTF-8 sequence that "(" cannot continue, so the seal opens and the check
  // of the text is what fails.
  EXPECT_EQ(read_error("k"), "Segredo protegido possui formato invalido.");
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(SecretStoreTest, AFileOfFourGibibytesIsRefusedUnread) {
  ASSERT_TRUE(secure_store_secret(store_, "k", "v"));
  const auto file = folder() / "k.bin";
  // Sparse: no disk space and, since it is never read, no memory.
  fs::resize_file(file, std::uintmax_t{1} << 32);
  EXPECT_EQ(read_error("k"), "Segredo protegido invalido.");
  // 2^32 is 4,294,967,296, one more than a 32-bit length can hold. The unchanged size shows that
  // the refusal left the file alone.
  EXPECT_EQ(fs::file_size(file), std::uintmax_t{1} << 32);
}

TEST_F(SecretStoreTest, SecretsOfAnotherKeyringDoNotOpen) {
  ASSERT_TRUE(secure_store_secret(store_, "k", "v"));
  // The second store looks in the same folder but seals under another key name, so it finds the
  // file and fails only in opening it.
  SecretStore other{store_.data_dir, std::make_shared<platform::SecretProtector>(
                                         "com.morvane.desktop.OtherTestKey", "Outra chave")};
  auto secret = secure_read_secret(other, "k");
  ASSERT_FALSE(secret);
  EXPECT_EQ(secret.error(),
            "Falha ao abrir segredo protegido no Windows: a chave que protege os segredos nao esta no "
            "chaveiro do usuario");
  EXPECT_EQ(read("k"), "v");
}

// Unlike the fixture's tests, this one expects sealing to fail, so it passes only where the
// keyring cannot be used.
TEST(SecretStoreWithoutKeyring, StoringFailsAndWritesNothing) {
  test_support::TempDir home;
  const fs::path data_dir = home.path() / "data";
  SecretStore store{[&]() -> Result<fs::path> { return data_dir; },
                    std::make_shared<platform::SecretProtector>("com.morvane.desktop.TestKey",
                                                                "Chave de teste")};
  Status stored = secure_store_secret(store, "gemini_keys", "[\"k1\"]");
  ASSERT_FALSE(stored);
  // rfind with position 0 tests for a prefix; what follows it depends on why the keyring failed.
  EXPECT_EQ(stored.error().rfind("Falha ao proteger segredo no Windows: ", 0), 0u) << stored.error();
  // An invalid key is refused before the keyring is reached.
  EXPECT_EQ(secure_store_secret(store, "a/b", "[\"k1\"]").error(), kInvalidKey);
  // Sealing comes before the folder is made, so nothing is on disk. This must be checked before
  // the delete below, which prepares the folder.
  EXPECT_FALSE(fs::exists(data_dir));
  EXPECT_TRUE(secure_delete_secret(store, "gemini_keys"));
}

}  // namespace
}  // namespace morvane::app
