/*
 * Checks that a manifest's bytes carry a valid Ed25519 signature from the configured key. The
 * signature text is trimmed and decoded first, then the key line is picked out of its text and
 * decoded the same way, and the two meet in libsodium's check. Both sizes are tested before
 * libsodium gets the raw pointers, because its calls take no length for them.
 */
#include "provisioning/manifest_signature.h"

#include <sodium.h>

#include <vector>

#include "provisioning/text.h"
#include "text/utf8.h"

namespace morvane::provisioning {

namespace {

// Standard Base64 with its padding, every character used.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
  // Three bytes for four characters, plus spare: the 88 characters of a 64-byte signature get 69.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports where it stopped instead of failing on leftover
  // characters, so the comparison with the text's end is what refuses them.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::optional<std::string> public_key_line(std::string_view key_text) {
  while (!key_text.empty()) {
    const std::size_t end = key_text.find('\n');
    std::string_view line = key_text.substr(0, end);
    // The last line has no LF. Without this case npos + 1 would wrap to 0 and the loop would read
    // the same text again.
    key_text = end == std::string_view::npos ? std::string_view() : key_text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.starts_with('#')) continue;
    // The marker ends the search, even when a key line follows it.
    if (line == "UNCONFIGURED") return std::nullopt;
    return std::string(line);
  }
  return std::nullopt;
}

Status verify_manifest_signature(std::string_view manifest_bytes,
                                 std::string_view signature_bytes, std::string_view address,
                                 std::string_view public_key_text) {
  // A repeated call returns 1, not an error, so each check can make it.
  if (sodium_init() < 0) {
    return make_error("Assinatura Ed25519 do manifesto de codigo invalida: libsodium indisponivel");
  }
  if (!text::is_utf8(signature_bytes)) {
    return make_error("Assinatura do manifesto de codigo invalida em " + quoted_text(address) +
                      ": conteudo nao e UTF-8 valido");
  }
  const std::optional<std::vector<unsigned char>> signature =
      decode_base64(trim(signature_bytes));
  if (!signature) {
    return make_error("Assinatura Base64 do manifesto de codigo invalida: Base64 padrao invalido");
  }
  if (signature->size() != crypto_sign_BYTES) {
    return make_error("Assinatura Ed25519 do manifesto de codigo invalida: " +
                      std::to_string(signature->size()) + " bytes em vez de 64");
  }
  const std::optional<std::string> key_line = public_key_line(public_key_text);
  if (!key_line) {
    return make_error(
        "A chave publica Ed25519 do payload de backend nao foi configurada nesta versao do app.");
  }
  const std::optional<std::vector<unsigned char>> key = decode_base64(*key_line);
  if (!key) return make_error("Chave publica do payload de backend invalida: Base64 padrao invalido");
  if (key->size() != crypto_sign_PUBLICKEYBYTES) {
    return make_error("Chave publica Ed25519 do payload deve conter 32 bytes.");
  }
  // Tells a malformed key apart from a signature that does not match.
  if (crypto_core_ed25519_is_valid_point(key->data()) != 1) {
    return make_error("Chave publica Ed25519 invalida: o ponto nao pertence a curva");
  }
  if (crypto_sign_verify_detached(signature->data(),
                                  reinterpret_cast<const unsigned char*>(manifest_bytes.data()),
                                  manifest_bytes.size(), key->data()) != 0) {
    return make_error("Assinatura Ed25519 do manifesto de codigo nao confere.");
  }
  return Status::success();
}

}  // namespace morvane::provisioning
