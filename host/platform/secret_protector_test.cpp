// Runs against a real keyring (see in-private-keyring.sh).
#include "platform/secret_protector.h"

#include <libsecret/secret.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "test_support/temp_dir.h"

namespace morvane::platform {
namespace {

constexpr auto kKeyName = "com.morvane.desktop.TestKey";

// The same schema name, flags and lack of attributes as the protector uses, so the tests find its
// items and it finds the ones they plant.
const SecretSchema kSchema = {kKeyName, SECRET_SCHEMA_NONE, {{nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};

// What the keyring holds under the test key's schema: item labels and
// secret sizes.
std::vector<std::pair<std::string, std::size_t>> keyring_items() {
  // The table stays empty: the search then matches on the schema's name alone.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  GError* error = nullptr;
  GList* found = secret_password_searchv_sync(
      &kSchema, attributes, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
      nullptr, &error);
  g_hash_table_unref(attributes);
  // The message is evaluated only when the check fails, so the null error of a good call is not
  // followed.
  EXPECT_EQ(error, nullptr) << error->message;
  std::vector<std::pair<std::string, std::size_t>> items;
  for (GList* at = found; at != nullptr; at = at->next) {
    auto* item = static_cast<SecretRetrievable*>(at->data);
    gchar* label = secret_retrievable_get_label(item);
    SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr);
    gsize length = 0;
    // An item whose secret cannot be had is listed with size 0 and not dropped, so it still counts
    // in the comparisons.
    if (value != nullptr) secret_value_get(value, &length);
    items.emplace_back(label, length);
    if (value != nullptr) secret_value_unref(value);
    g_free(label);
  }
  g_list_free_full(found, g_object_unref);
  return items;
}

// Plants an item where the protector looks for its key, with bytes of any length. A failed ASSERT
// returns from this helper only, not from the test that called it.
void put_key_item(const std::string& bytes) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  SecretValue* value = secret_value_new(bytes.data(), bytes.size(), "application/octet-stream");
  GError* error = nullptr;
  ASSERT_TRUE(secret_password_storev_binary_sync(&kSchema, attributes, SECRET_COLLECTION_DEFAULT,
                                                 "planted", value, nullptr, &error));
  secret_value_unref(value);
  g_hash_table_unref(attributes);
}

TEST(SecretProtector, TheKeyIsMadeOnceInTheKeyringAndOpensWhatItSealed) {
  SecretProtector protector(kKeyName, "Chave de teste");
  // Needs a keyring with nothing under this name yet; an item left by an earlier case would fail
  // here.
  EXPECT_TRUE(keyring_items().empty());
  auto first = protector.protect("segredo");
  ASSERT_TRUE(first) << first.error();
  // This object shares only its name and label with the first, so it has to find the key through
  // the keyring. Had it made a key of its own, the list below would hold two items.
  auto second = SecretProtector(kKeyName, "Chave de teste").protect("segredo");
  ASSERT_TRUE(second) << second.error();
  using Items = std::vector<std::pair<std::string, std::size_t>>;
  EXPECT_EQ(keyring_items(), (Items{{"Chave de teste", 32}}));

  // Version byte, 24-byte nonce, the text's length, 16-byte tag; a fresh
  // nonce each time.
  EXPECT_EQ(first->size(), 1 + 24 + 7 + 16);
  EXPECT_EQ((*first)[0], '\x01');
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->find("segredo"), std::string::npos);
  for (const auto* sealed : {&*first, &*second}) {
    auto opened = SecretProtector(kKeyName, "").unprotect(*sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, "segredo");
  }
}

TEST(SecretProtector, AnyChangedByteOrAnotherKeyFailsToOpen) {
  SecretProtector protector(kKeyName, "Chave de teste");
  auto sealed = protector.protect("[\"k1\"]");
  ASSERT_TRUE(sealed) << sealed.error();
  // Byte 0 turns from 1 to 0 and fails the version check before the keyring is asked. A change to
  // the nonce, the cipher text or the tag gets as far as decryption and fails authentication
  // there.
  for (std::size_t i = 0; i < sealed->size(); ++i) {
    std::string changed = *sealed;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_FALSE(protector.unprotect(changed)) << "byte " << i;
  }
  // The shortest form accepted is 1 + 24 + 16 = 41 bytes, so 0, 1 and 40 are refused by length.
  // The sealed text here has 47 bytes; cut to 46 it passes that check and fails on its tag.
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{40}, sealed->size() - 1}) {
    EXPECT_FALSE(protector.unprotect(sealed->substr(0, length))) << "length " << length;
  }
  // The last 16 bytes are taken as the tag, so one byte more shifts the tag and it no longer fits.
  EXPECT_FALSE(protector.unprotect(*sealed + "x"));

  SecretProtector other("com.morvane.desktop.OtherTestKey", "Outra chave");
  // This has to come before other seals anything. Opening never makes a key, so the failure is a
  // missing key.
  auto without_key = other.unprotect(*sealed);
  ASSERT_FALSE(without_key);
  EXPECT_EQ(without_key.error(), "a chave que protege os segredos nao esta no chaveiro do usuario");
  // Sealing makes the second key, so the next attempt gets past the lookup and fails in decryption
  // instead.
  ASSERT_TRUE(other.protect("x"));
  auto wrong_key = other.unprotect(*sealed);
  ASSERT_FALSE(wrong_key);
  EXPECT_EQ(wrong_key.error(), "o conteudo foi alterado ou protegido por outra chave");
}

TEST(SecretProtector, AKeyringItemOfTheWrongSizeIsNeitherUsedNorReplaced) {
  // Five bytes where the protector expects 32. It takes the first unlocked item it finds, so the
  // planted one must be alone under this name.
  put_key_item("short");
  SecretProtector protector(kKeyName, "Chave de teste");
  auto sealed = protector.protect("segredo");
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error(), "a chave do chaveiro tem um tamanho invalido");
  using Items = std::vector<std::pair<std::string, std::size_t>>;
  // The planted item is still the only one: a bad key is reported, and no new key is put beside
  // it.
  EXPECT_EQ(keyring_items(), (Items{{"planted", 5}}));
}

// The user's default keyring, through a client of the test's own.
SecretCollection* default_collection(SecretService* service) {
  // The caller owns the returned reference. It is null when no keyring has the default alias,
  // which is not an error, so callers check for it.
  GError* error = nullptr;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  EXPECT_EQ(error, nullptr) << error->message;
  return collection;
}

SecretService* test_service() {
  GError* error = nullptr;
  // The client may be one that the process already shares, and each caller gives back its own
  // reference.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  EXPECT_EQ(error, nullptr) << error->message;
  return service;
}

std::vector<std::string> collection_labels() {
  SecretService* service = test_service();
  GError* error = nullptr;
  // Loaded again because a shared client may still hold the list from before a keyring was added
  // or deleted.
  secret_service_load_collections_sync(service, nullptr, &error);
  std::vector<std::string> labels;
  GList* collections = secret_service_get_collections(service);
  for (GList* at = collections; at != nullptr; at = at->next) {
    gchar* label = secret_collection_get_label(static_cast<SecretCollection*>(at->data));
    labels.emplace_back(label);
    g_free(label);
  }
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);
  return labels;
}

using Clock = std::chrono::steady_clock;

TEST(SecretProtector, ALockedKeyringIsAFailureNeverAPasswordPrompt) {
  SecretProtector protector(kKeyName, "Chave de teste");
  // Sealed while the keyring is open, so that a key exists and the later failures come from the
  // lock and not from a missing key.
  auto sealed = protector.protect("segredo");
  ASSERT_TRUE(sealed) << sealed.error();
  SecretService* service = test_service();
  SecretCollection* keyring = default_collection(service);
  ASSERT_NE(keyring, nullptr);
  GList* objects = g_list_append(nullptr, keyring);
  GError* error = nullptr;
  secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  ASSERT_EQ(error, nullptr) << error->message;
  // Frees the list alone: it only borrowed the keyring, which is still used below.
  g_list_free(objects);

  const auto began = Clock::now();
  const std::string locked = "o chaveiro do usuario esta bloqueado";
  auto opened = protector.unprotect(*sealed);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), locked);
  // Sealing must not answer a locked keyring by making a second key, since the first may be inside
  // it.
  auto resealed = protector.protect("outro");
  ASSERT_FALSE(resealed);
  EXPECT_EQ(resealed.error(), locked);
  // No key yet under this name: none is made in the locked keyring either.
  auto fresh = SecretProtector("com.morvane.desktop.OtherTestKey", "Outra chave").protect("x");
  ASSERT_FALSE(fresh);
  EXPECT_EQ(fresh.error(), locked);
  // Three seconds is less than the protector's default limit of five, so these failures were
  // answers from the keyring and not timeouts.
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(3));
  // The attempts above must not have unlocked the keyring along the way.
  EXPECT_TRUE(secret_collection_get_locked(keyring));
  g_object_unref(keyring);
  g_object_unref(service);
}

TEST(SecretProtector, WithoutADefaultKeyringNoneIsMade) {
  SecretService* service = test_service();
  SecretCollection* keyring = default_collection(service);
  ASSERT_NE(keyring, nullptr);
  GError* error = nullptr;
  // The default keyring is really deleted, so a later case on the same keyring service would find
  // none.
  ASSERT_TRUE(secret_collection_delete_sync(keyring, nullptr, &error)) << error->message;
  g_object_unref(keyring);
  g_object_unref(service);
  // Taken after the deletion, so that a keyring made by protect would show up as a difference at
  // the end.
  const auto before = collection_labels();

  SecretProtector protector(kKeyName, "Chave de teste");
  const auto began = Clock::now();
  auto sealed = protector.protect("segredo");
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error(), "o usuario nao tem um chaveiro padrao");
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(3));
  EXPECT_EQ(collection_labels(), before);
}

// Must run where no session bus can be reached: the expected text comes from the failed connection
// and is not one of the protector's own messages.
TEST(SecretProtectorWithoutKeyring, NothingIsSealedAndNothingOpened) {
  SecretProtector protector(kKeyName, "Chave de teste");
  auto sealed = protector.protect("segredo");
  ASSERT_FALSE(sealed);
  EXPECT_NE(sealed.error().find("Could not connect"), std::string::npos) << sealed.error();
  // The form is valid on the outside: a version byte, then 43 bytes for nonce, tag and three of
  // text, 44 in all and above the minimum of 41. A malformed one would be refused before the
  // keyring was tried.
  auto opened = protector.unprotect(std::string(1, '\x01') + std::string(24 + 16 + 3, 'x'));
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("Could not connect"), std::string::npos) << opened.error();
}

// A bus that takes connections and never answers them: every call is
// still ended by the time limit.
TEST(SecretProtectorWithHungKeyring, EveryCallEndsWithinTheTimeLimit) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "bus").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most one byte less than the field holds keeps the zero that ends the path.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Nothing ever calls accept. The system still completes connections up to the backlog, so the
  // client connects and then waits for a reply that does not come.
  ASSERT_EQ(::listen(listener, 16), 0);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

  SecretProtector protector(kKeyName, "Chave de teste");
  const std::string sealed = std::string(1, '\x01') + std::string(24 + 16 + 3, 'x');
  for (bool sealing : {true, false}) {
    SCOPED_TRACE(sealing ? "protect" : "unprotect");
    const auto began = Clock::now();
    auto result = sealing ? protector.protect("segredo") : protector.unprotect(sealed);
    ASSERT_FALSE(result);
    // The default of 5000 ms divides evenly by 1000, so the message gives it in seconds.
    EXPECT_EQ(result.error(), "o chaveiro do usuario nao respondeu em 5 s");
    // A call takes the 5 s limit and at most 500 ms more for the cancelled call to return, which
    // leaves about 1.5 s for a slow machine.
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(7));
  }
}

}  // namespace
}  // namespace morvane::platform
