/*
 * Keeps the secret behind one mutex, which every method here takes, and hands out copies of it.
 * While a failure message is set, read, write and erase return it as their error.
 */
#include "core/store/memory_credential_store.h"

namespace tovlane::store {

Expected<std::optional<std::string>, CredentialError> MemoryCredentialStore::read() {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(CredentialError{*failure_});
  return secret_;
}

Expected<Unit, CredentialError> MemoryCredentialStore::write(std::string_view secret) {
  std::lock_guard lock(mutex_);
  // The check comes before the assignment, so a failed write leaves the old secret in place.
  if (failure_) return fail(CredentialError{*failure_});
  secret_ = std::string(secret);
  return Unit{};
}

Expected<Unit, CredentialError> MemoryCredentialStore::erase() {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(CredentialError{*failure_});
  secret_.reset();
  return Unit{};
}

void MemoryCredentialStore::fail_with(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  // The secret is not touched, so it can be read again once the failure is cleared.
  failure_ = std::move(message);
}

std::optional<std::string> MemoryCredentialStore::secret() const {
  std::lock_guard lock(mutex_);
  return secret_;
}

}  // namespace tovlane::store
