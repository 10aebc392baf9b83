/*
 * Gives each test its own database in a fresh temporary folder, with the facade on top, and
 * removes both afterwards. Planting and inspecting go straight to the store underneath, so a test
 * can compare what the facade answers with what is stored.
 */
#include "core/list/testing/facade_fixture.h"

#include <stdlib.h>

#include "core/model/records_json.h"
#include "core/model/schedule_window.h"
#include "core/store/memory_credential_store.h"
#include "core/store/testing/confirmed_rows.h"

namespace tovlane::testing {
namespace {

// Aborts after recording the failure because there is no T to return, so the process ends and
// later tests in it do not run.
template <class T>
T checked(Expected<T, model::Error> result) {
  if (!result) {
    ADD_FAILURE() << "store call failed: " << result.error();
    std::abort();
  }
  return std::move(result).value();
}

}  // namespace

FacadeTest::FacadeTest()
    : clock_(std::make_shared<ManualClock>(Timestamp::from_unix(kStartSeconds, kStartNanos))),
      random_(std::make_shared<SeededRandom>(42)) {
  // mkdtemp overwrites the X characters in place, hence the mutable string; folder_ must be set
  // before database_path() is used below.
  std::string pattern = (std::filesystem::temp_directory_path() / "tovlane-list-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    std::abort();
  }
  folder_ = pattern;
  auto opened = store::Store::open(database_path(), credentials_);
  facade_.emplace(Tovlane::with_store(checked(std::move(opened)), clock_, random_));
}

FacadeTest::~FacadeTest() {
  // The facade owns the store, so it goes before the files do. The error code overload keeps a
  // failed removal from throwing.
  facade_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<model::PendingCommand> FacadeTest::pending() {
  return checked(store().pending_commands());
}

std::size_t FacadeTest::pending_count() { return pending().size(); }

model::PendingCommand FacadeTest::last_pending() {
  std::vector<model::PendingCommand> all = pending();
  if (all.empty()) {
    ADD_FAILURE() << "nothing was queued";
    return {};
  }
  return all.back();
}

std::vector<Uuid> FacadeTest::pinned() { return checked(store().pinned_items()); }

bool FacadeTest::is_pinned(const Uuid& id) {
  for (const Uuid& pinned_id : pinned()) {
    if (pinned_id == id) return true;
  }
  return false;
}

void FacadeTest::insert_confirmed_item(const model::Item& item) {
  checked(store::testing::insert_confirmed_item(store(), item));
}

void FacadeTest::insert_confirmed_context(const model::Context& context) {
  checked(store::testing::insert_confirmed_context(store(), context));
}

void FacadeTest::exec(const std::string& sql) {
  auto statement = checked(store().prepare(sql));
  checked(statement.run());
}

model::Item FacadeTest::confirmed_item(const std::string& title, const std::string& rank) {
  model::Item item;
  // Drawn from ids_, not random_, so planting rows leaves the facade's own id sequence unchanged.
  item.id = Uuid::random(ids_);
  item.title = title;
  item.rank = rank;
  item.version = 1;
  return item;
}

}  // namespace tovlane::testing
