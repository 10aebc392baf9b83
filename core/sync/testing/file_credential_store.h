#pragma once
// Test support: a credential store kept in one file, which outlives the
// process as the keyring's item does. A hook runs around every change, for
// tests that end the process there.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/store/credential_store.h"

namespace tovlane::testing {

class FileCredentialStore final : public store::CredentialStore {
 public:
  // Called with "before the credential write", "after the credential write",
  // "before the credential removal" and "after the credential removal".
  using Hook = std::function<void(std::string_view moment)>;

  explicit FileCredentialStore(std::filesystem::path path, Hook hook = {})
      : path_(std::move(path)), hook_(std::move(hook)) {}

  Expected<std::optional<std::string>, store::CredentialError> read() override {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::optional<std::string>();
    std::ostringstream all;
    all << in.rdbuf();
    return std::optional<std::string>(all.str());
  }

  Expected<Unit, store::CredentialError> write(std::string_view secret) override {
    note("before the credential write");
    {
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out << secret;
      if (!out.flush()) return fail(store::CredentialError{"the credential file could not be written"});
    }
    note("after the credential write");
    return Unit{};
  }

  Expected<Unit, store::CredentialError> erase() override {
    note("before the credential removal");
    std::error_code error;
    std::filesystem::remove(path_, error);
    if (error) return fail(store::CredentialError{"the credential file could not be removed"});
    note("after the credential removal");
    return Unit{};
  }

 private:
  void note(std::string_view moment) {
    if (hook_) hook_(moment);
  }

  std::filesystem::path path_;
  Hook hook_;
};

}  // namespace tovlane::testing
