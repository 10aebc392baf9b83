#pragma once
// The session's secret in the desktop's Secret Service (gnome-keyring,
// KWallet), through libsecret. One item per database file, found by the
// file's path. There is no fallback: without a Secret Service every
// operation fails with the service's message, and nothing is written to disk
// in clear.
#include <string>

#include "core/store/credential_store.h"

namespace tovlane::store {

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  // `database_path` ties the item to one database file.
  explicit SecretServiceCredentialStore(std::string database_path);

  Expected<std::optional<std::string>, CredentialError> read() override;
  Expected<Unit, CredentialError> write(std::string_view secret) override;
  Expected<Unit, CredentialError> erase() override;

 private:
  // The database path as the UTF-8 text that D-Bus requires.
  std::string database_attribute_;
};

// The attribute text for a path: valid UTF-8 is kept, '%' and each byte of an
// invalid sequence become %XX, so different paths never share an item.
std::string path_attribute(std::string_view path);

}  // namespace tovlane::store
