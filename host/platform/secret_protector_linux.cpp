#include "platform/secret_protector.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <array>
#include <memory>

namespace morvane::platform {

namespace {

// The sealed form: this version byte, a random nonce, then the cipher
// text with its tag. The version byte is authenticated with the rest.
constexpr unsigned char kVersion = 1;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kHeaderBytes = 1 + kNonceBytes;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using KeyValue = std::unique_ptr<SecretValue, SecretValueUnref>;

struct AttributesUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

std::string take_message(GError* error) {
  std::string message = error->message;
  g_error_free(error);
  return message;
}

// The key's item is found by its schema alone.
class KeyItem {
 public:
  explicit KeyItem(const std::string& name)
      : schema_{name.c_str(), SECRET_SCHEMA_NONE, {{nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}},
        attributes_(g_hash_table_new(g_str_hash, g_str_equal)) {}

  // The key, nothing when the keyring holds none, or why the keyring
  // could not be asked.
  Result<KeyValue> lookup() const {
    GError* error = nullptr;
    KeyValue value(secret_password_lookupv_binary_sync(&schema_, attributes_.get(), nullptr, &error));
    if (error != nullptr) return make_error(take_message(error));
    if (value) {
      gsize length = 0;
      secret_value_get(value.get(), &length);
      if (length != kKeyBytes) return make_error("a chave do chaveiro tem um tamanho invalido");
    }
    return value;
  }

  Result<KeyValue> create(const std::string& label) const {
    std::array<unsigned char, kKeyBytes> bytes;
    crypto_aead_xchacha20poly1305_ietf_keygen(bytes.data());
    KeyValue value(secret_value_new(reinterpret_cast<const gchar*>(bytes.data()), bytes.size(),
                                    "application/octet-stream"));
    sodium_memzero(bytes.data(), bytes.size());
    GError* error = nullptr;
    if (!secret_password_storev_binary_sync(&schema_, attributes_.get(), SECRET_COLLECTION_DEFAULT,
                                            label.c_str(), value.get(), nullptr, &error)) {
      return make_error(take_message(error));
    }
    return value;
  }

 private:
  SecretSchema schema_;
  std::unique_ptr<GHashTable, AttributesUnref> attributes_;
};

const unsigned char* key_bytes(const KeyValue& value) {
  gsize length = 0;
  return reinterpret_cast<const unsigned char*>(secret_value_get(value.get(), &length));
}

Status ensure_sodium() {
  if (sodium_init() < 0) return make_error("a biblioteca de criptografia nao pode ser iniciada");
  return Status::success();
}

}  // namespace

SecretProtector::SecretProtector(std::string key_name, std::string key_label)
    : key_name_(std::move(key_name)), key_label_(std::move(key_label)) {}

Result<std::string> SecretProtector::protect(std::string_view plain) const {
  if (Status ready = ensure_sodium(); !ready) return make_error(ready.error());
  KeyItem item(key_name_);
  auto key = item.lookup();
  if (key && !*key) key = item.create(key_label_);
  if (!key) return std::move(key).take_error();

  std::string sealed(kHeaderBytes + plain.size() + kTagBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  out[0] = kVersion;
  randombytes_buf(out + 1, kNonceBytes);
  unsigned long long sealed_length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      out + kHeaderBytes, &sealed_length, reinterpret_cast<const unsigned char*>(plain.data()),
      plain.size(), out, 1, nullptr, out + 1, key_bytes(*key));
  return sealed;
}

Result<std::string> SecretProtector::unprotect(std::string_view sealed) const {
  if (Status ready = ensure_sodium(); !ready) return make_error(ready.error());
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  if (sealed.size() < kHeaderBytes + kTagBytes || in[0] != kVersion) {
    return make_error("o conteudo nao tem o formato esperado");
  }
  auto key = KeyItem(key_name_).lookup();
  if (!key) return std::move(key).take_error();
  if (!*key) return make_error("a chave que protege os segredos nao esta no chaveiro do usuario");

  std::string plain(sealed.size() - kHeaderBytes - kTagBytes, '\0');
  unsigned long long plain_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.data()), &plain_length, nullptr,
          in + kHeaderBytes, sealed.size() - kHeaderBytes, in, 1, in + 1, key_bytes(*key)) != 0) {
    return make_error("o conteudo foi alterado ou protegido por outra chave");
  }
  return plain;
}

}  // namespace morvane::platform
