#include "platform/secret_protector.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace morvane::platform {

namespace {

// The sealed form: this version byte, a random nonce, then the cipher
// text with its tag. The version byte is authenticated with the rest.
constexpr unsigned char kVersion = 1;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kHeaderBytes = 1 + kNonceBytes;

// How long a cancelled keyring call is given to return before it is left
// behind.
constexpr std::chrono::milliseconds kCancelGrace{500};

constexpr auto kPromptRefused = "o chaveiro exigiria uma senha ou confirmacao do usuario";
constexpr auto kLocked = "o chaveiro do usuario esta bloqueado";
constexpr auto kNoKeyring = "o usuario nao tem um chaveiro padrao";
constexpr auto kNoKey = "a chave que protege os segredos nao esta no chaveiro do usuario";
constexpr auto kWrongSize = "a chave do chaveiro tem um tamanho invalido";
constexpr auto kKeyNotHandedOver = "o chaveiro nao entregou a chave";

}  // namespace

// A Secret Service client that turns down every prompt: whatever would
// need the user (unlocking a keyring, creating one, confirming a change)
// fails at once instead of opening a dialog that the caller would wait on.
struct NoPromptService {
  SecretService parent;
};
struct NoPromptServiceClass {
  SecretServiceClass parent_class;
};

G_DEFINE_TYPE(NoPromptService, no_prompt_service, SECRET_TYPE_SERVICE)

static GVariant* refuse_prompt_sync(SecretService*, SecretPrompt*, GCancellable*, const GVariantType*,
                                    GError** error) {
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, kPromptRefused);
  return nullptr;
}

static void refuse_prompt_async(SecretService* self, SecretPrompt*, const GVariantType*, GCancellable* cancellable,
                                GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(self, cancellable, callback, user_data);
  g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "%s", kPromptRefused);
  g_object_unref(task);
}

static GVariant* refuse_prompt_finish(SecretService*, GAsyncResult* result, GError** error) {
  return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

static void no_prompt_service_init(NoPromptService*) {}

static void no_prompt_service_class_init(NoPromptServiceClass* klass) {
  SecretServiceClass* service = SECRET_SERVICE_CLASS(klass);
  service->prompt_sync = refuse_prompt_sync;
  service->prompt_async = refuse_prompt_async;
  service->prompt_finish = refuse_prompt_finish;
}

namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using OwnedValue = std::unique_ptr<SecretValue, SecretValueUnref>;

struct ItemListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

struct AttributesUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

std::string take_message(GError* error) {
  std::string message = error->message;
  g_error_free(error);
  return message;
}

// The key's bytes, wiped when they are no longer needed.
struct Key {
  std::array<unsigned char, kKeyBytes> bytes{};
  Key() = default;
  Key(const Key&) = default;
  Key& operator=(const Key&) = default;
  ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

Result<Key> key_of(SecretValue* value) {
  gsize length = 0;
  const gchar* data = secret_value_get(value, &length);
  if (length != kKeyBytes) return make_error(kWrongSize);
  Key key;
  std::copy_n(reinterpret_cast<const unsigned char*>(data), kKeyBytes, key.bytes.begin());
  return key;
}

enum class KeyUse { Seal, Open };

// The key's item is found by its schema alone. Runs only calls that never
// prompt; `cancellable` ends any of them early.
class KeyItem {
 public:
  explicit KeyItem(const std::string& name)
      : schema_{name.c_str(), SECRET_SCHEMA_NONE, {{nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}},
        attributes_(g_hash_table_new(g_str_hash, g_str_equal)) {}

  // The key; for sealing, one is made when the keyring holds none.
  Result<Key> get(KeyUse use, const std::string& label, GCancellable* cancellable) const {
    GError* error = nullptr;
    Owned<SecretService> service(secret_service_open_sync(no_prompt_service_get_type(), nullptr,
                                                          SECRET_SERVICE_OPEN_SESSION, cancellable, &error));
    if (!service) return make_error(take_message(error));
    Result<std::optional<Key>> found = find(service.get(), cancellable);
    if (!found) return std::move(found).take_error();
    if (*found) return std::move(**found);

    // A keyring locked since it was loaded shows no attributes that the
    // search could match: the key may well be inside.
    Owned<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error));
    if (error != nullptr) return make_error(take_message(error));
    if (collection && secret_collection_get_locked(collection.get())) return make_error(kLocked);
    if (use == KeyUse::Open) return make_error(kNoKey);
    if (!collection) return make_error(kNoKeyring);
    return create(collection.get(), label, cancellable);
  }

 private:
  // The key of the first unlocked item; nothing when there is none; a
  // failure when only locked ones hold it.
  Result<std::optional<Key>> find(SecretService* service, GCancellable* cancellable) const {
    GError* error = nullptr;
    std::unique_ptr<GList, ItemListFree> items(secret_service_search_sync(
        service, &schema_, attributes_.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), cancellable, &error));
    if (error != nullptr) return make_error(take_message(error));
    bool locked = false;
    for (GList* at = items.get(); at != nullptr; at = at->next) {
      auto* item = static_cast<SecretItem*>(at->data);
      if (secret_item_get_locked(item)) {
        locked = true;
        continue;
      }
      OwnedValue value(secret_item_get_secret(item));
      if (!value) return make_error(kKeyNotHandedOver);
      Result<Key> key = key_of(value.get());
      if (!key) return std::move(key).take_error();
      return std::optional<Key>(std::move(*key));
    }
    if (locked) return make_error(kLocked);
    return std::optional<Key>();
  }

  // Only in the user's default keyring, and only while it is unlocked.
  Result<Key> create(SecretCollection* collection, const std::string& label, GCancellable* cancellable) const {
    GError* error = nullptr;
    Key key;
    crypto_aead_xchacha20poly1305_ietf_keygen(key.bytes.data());
    OwnedValue value(secret_value_new(reinterpret_cast<const gchar*>(key.bytes.data()), key.bytes.size(),
                                      "application/octet-stream"));
    Owned<SecretItem> item(secret_item_create_sync(collection, &schema_, attributes_.get(), label.c_str(),
                                                   value.get(), SECRET_ITEM_CREATE_NONE, cancellable, &error));
    if (!item) return make_error(take_message(error));
    return key;
  }

  SecretSchema schema_;
  std::unique_ptr<GHashTable, AttributesUnref> attributes_;
};

std::string duration_text(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

// Runs `call` on a thread of its own and waits for it up to `limit`. Past
// that, the call is cancelled; one that still does not return is left to
// finish on its own, and its result is dropped.
Result<Key> within_time_limit(std::chrono::milliseconds limit, std::function<Result<Key>(GCancellable*)> call) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<Result<Key>> result;
    Owned<GCancellable> cancellable{g_cancellable_new()};
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, call = std::move(call)] {
    Result<Key> result = call(shared->cancellable.get());
    std::lock_guard lock(shared->mutex);
    shared->result.emplace(std::move(result));
    shared->finished.notify_all();
  }).detach();

  std::unique_lock lock(shared->mutex);
  const auto returned = [&] { return shared->result.has_value(); };
  if (shared->finished.wait_for(lock, limit, returned)) return std::move(*shared->result);
  g_cancellable_cancel(shared->cancellable.get());
  shared->finished.wait_for(lock, kCancelGrace, returned);
  return make_error("o chaveiro do usuario nao respondeu em " + duration_text(limit));
}

Status ensure_sodium() {
  if (sodium_init() < 0) return make_error("a biblioteca de criptografia nao pode ser iniciada");
  return Status::success();
}

}  // namespace

SecretProtector::SecretProtector(std::string key_name, std::string key_label,
                                 std::chrono::milliseconds keyring_timeout)
    : key_name_(std::move(key_name)), key_label_(std::move(key_label)), keyring_timeout_(keyring_timeout) {}

Result<std::string> SecretProtector::protect(std::string_view plain) const {
  if (Status ready = ensure_sodium(); !ready) return make_error(ready.error());
  auto key = within_time_limit(keyring_timeout_, [name = key_name_, label = key_label_](GCancellable* cancellable) {
    return KeyItem(name).get(KeyUse::Seal, label, cancellable);
  });
  if (!key) return std::move(key).take_error();

  std::string sealed(kHeaderBytes + plain.size() + kTagBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  out[0] = kVersion;
  randombytes_buf(out + 1, kNonceBytes);
  unsigned long long sealed_length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      out + kHeaderBytes, &sealed_length, reinterpret_cast<const unsigned char*>(plain.data()),
      plain.size(), out, 1, nullptr, out + 1, key->bytes.data());
  return sealed;
}

Result<std::string> SecretProtector::unprotect(std::string_view sealed) const {
  if (Status ready = ensure_sodium(); !ready) return make_error(ready.error());
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  if (sealed.size() < kHeaderBytes + kTagBytes || in[0] != kVersion) {
    return make_error("o conteudo nao tem o formato esperado");
  }
  auto key = within_time_limit(keyring_timeout_, [name = key_name_](GCancellable* cancellable) {
    return KeyItem(name).get(KeyUse::Open, "", cancellable);
  });
  if (!key) return std::move(key).take_error();

  std::string plain(sealed.size() - kHeaderBytes - kTagBytes, '\0');
  unsigned long long plain_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.data()), &plain_length, nullptr,
          in + kHeaderBytes, sealed.size() - kHeaderBytes, in, 1, in + 1, key->bytes.data()) != 0) {
    return make_error("o conteudo foi alterado ou protegido por outra chave");
  }
  return plain;
}

}  // namespace morvane::platform
