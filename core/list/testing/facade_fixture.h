#pragma once
// Test support: a facade over a fresh database in a temporary folder, with a
// manual clock and a seeded random source, plus ways to plant confirmed rows
// and to look at the pending queue behind the facade's back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/random.h"
#include "core/list/tovlane.h"
#include "core/model/pending_command.h"
#include "core/model/records.h"
#include "core/store/memory_credential_store.h"

namespace tovlane::testing {

// 2025-03-03T09:00:00.250Z, a Monday, with a fraction to show what is cut.
inline constexpr std::int64_t kStartSeconds = 1741006800;
inline constexpr std::uint32_t kStartNanos = 250'000'000;

class FacadeTest : public ::testing::Test {
 protected:
  FacadeTest();
  ~FacadeTest() override;

  Tovlane& list() { return *facade_; }
  store::Store& store() { return facade_->store(); }

  // Everything queued, oldest first.
  std::vector<model::PendingCommand> pending();
  std::size_t pending_count();
  // The newest queued command; a test failure when none is queued.
  model::PendingCommand last_pending();

  std::vector<Uuid> pinned();
  bool is_pinned(const Uuid& id);

  // Rows as the sync client would leave them; written straight to the tables.
  void insert_confirmed_item(const model::Item& item);
  void insert_confirmed_context(const model::Context& context);
  // Runs SQL on the store's connection; a failure is a test failure.
  void exec(const std::string& sql);

  // A plain open item in the default context, confirmed at version 1.
  model::Item confirmed_item(const std::string& title, const std::string& rank);

  // The database file, for a raw look behind the store's back.
  std::string database_path() const { return (folder_ / "tovlane.db").string(); }

  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<SeededRandom> random_;
  std::shared_ptr<store::MemoryCredentialStore> credentials_ =
      std::make_shared<store::MemoryCredentialStore>();

 private:
  SeededRandom ids_{7};
  std::filesystem::path folder_;
  std::optional<Tovlane> facade_;
};

}  // namespace tovlane::testing
