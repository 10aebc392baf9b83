#pragma once
// A credential store that keeps its secret in memory: for tests of every area
// and for the test host. It can be told to fail, to stand in for a system
// without a Secret Service.
#include <mutex>
#include <optional>
#include <string>

#include "core/store/credential_store.h"

namespace tovlane::store {

class MemoryCredentialStore final : public CredentialStore {
 public:
  MemoryCredentialStore() = default;
  explicit MemoryCredentialStore(std::string secret) : secret_(std::move(secret)) {}

  Expected<std::optional<std::string>, CredentialError> read() override;
  Expected<Unit, CredentialError> write(std::string_view secret) override;
  Expected<Unit, CredentialError> erase() override;

  // From now on every operation fails with this message (none: works again).
  void fail_with(std::optional<std::string> message);
  // What the store holds, without going through the failure switch.
  std::optional<std::string> secret() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> secret_;
  std::optional<std::string> failure_;
};

}  // namespace tovlane::store
