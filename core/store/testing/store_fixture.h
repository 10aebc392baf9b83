#pragma once
// Test support for the row operations: a store opened on a fresh database in
// a temporary folder, with a raw connection of its own to plant rows the
// store would never write.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/testing/case_names.h"
#include "core/store/memory_credential_store.h"
#include "core/store/store.h"
#include "core/store/testing/scratch.h"

namespace tovlane::store::testing {

using tovlane::testing::case_name;

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Store::open(path_, credentials_);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    store_.emplace(std::move(*opened));
  }

  Store& store() { return *store_; }
  // Runs SQL behind the store's back (the store sees it on its next read).
  void exec(const std::string& sql) { RawDatabase(path_).exec(sql); }
  std::vector<std::string> rows(const std::string& sql) { return RawDatabase(path_).rows(sql); }
  std::string value(const std::string& sql) { return RawDatabase(path_).value(sql); }

  ScratchDir dir_;
  std::string path_ = dir_.file("tovlane.db");
  std::shared_ptr<MemoryCredentialStore> credentials_ = std::make_shared<MemoryCredentialStore>();
  std::optional<Store> store_;
};

}  // namespace tovlane::store::testing
