#pragma once
// The system's secure store for the one secret of a database file: the
// signed-in session's JSON text. Tokens never rest in the database.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/expected.h"

namespace tovlane::store {

// The credential store's own message, e.g. that no Secret Service is running.
struct CredentialError {
  std::string message;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The stored secret, or none when there is no item.
  virtual Expected<std::optional<std::string>, CredentialError> read() = 0;
  // Creates the item or replaces its secret.
  virtual Expected<Unit, CredentialError> write(std::string_view secret) = 0;
  // Deletes the item; succeeds when there is none.
  virtual Expected<Unit, CredentialError> erase() = 0;
};

}  // namespace tovlane::store
