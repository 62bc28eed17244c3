// Seals secrets for the current user. The key is 32 random bytes kept in
// the user's Secret Service keyring, made on first use and never leaving
// this class; each secret is sealed with XChaCha20-Poly1305 under it.
// Without a reachable, unlocked keyring nothing can be sealed: there is no
// key in the program and no way around the keyring.
//
// The keyring is never allowed to ask the user anything: a locked or
// missing keyring is a failure, not a password dialog, and every keyring
// call ends within a time limit whatever the keyring does.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "result.h"

namespace morvane::platform {

class SecretProtector {
 public:
  static constexpr std::chrono::milliseconds kDefaultKeyringTimeout{5'000};

  // `key_name` tells the key's keyring item apart from every other
  // program's; `key_label` is what the user sees for it in keyring tools.
  SecretProtector(std::string key_name, std::string key_label,
                  std::chrono::milliseconds keyring_timeout = kDefaultKeyringTimeout);

  // The sealed form of `plain`, or why it could not be sealed.
  Result<std::string> protect(std::string_view plain) const;
  // The plain text of a sealed form, or why it could not be opened.
  Result<std::string> unprotect(std::string_view sealed) const;

 private:
  std::string key_name_;
  std::string key_label_;
  std::chrono::milliseconds keyring_timeout_;
};

}  // namespace morvane::platform
