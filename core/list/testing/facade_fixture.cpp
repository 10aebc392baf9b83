#include "core/list/testing/facade_fixture.h"

#include <stdlib.h>

#include "core/model/records_json.h"
#include "core/model/schedule_window.h"
#include "core/store/memory_credential_store.h"

namespace tovlane::testing {
namespace {

template <class T>
T checked(Expected<T, model::Error> result) {
  if (!result) {
    ADD_FAILURE() << "store call failed: " << result.error();
    std::abort();
  }
  return std::move(result).value();
}

std::optional<std::string> time_text(const std::optional<Timestamp>& time) {
  if (!time) return std::nullopt;
  return time->to_rfc3339();
}

}  // namespace

FacadeTest::FacadeTest()
    : clock_(std::make_shared<ManualClock>(Timestamp::from_unix(kStartSeconds, kStartNanos))),
      random_(std::make_shared<SeededRandom>(42)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovlane-list-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    std::abort();
  }
  folder_ = pattern;
  auto opened = store::Store::open((folder_ / "tovlane.db").string(),
                                   std::make_shared<store::MemoryCredentialStore>());
  facade_.emplace(Tovlane::with_store(checked(std::move(opened)), clock_, random_));
}

FacadeTest::~FacadeTest() {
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
  auto statement = checked(store().prepare(
      "INSERT INTO confirmed_items (id, context_id, title, description, rank, status, "
      "snoozed_until, notes, removed, version, actions, completed_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"));
  std::optional<std::string> context_id;
  if (item.context_id) context_id = item.context_id->to_string();
  checked(statement.bind_text(1, item.id.to_string()));
  checked(statement.bind_optional_text(2, context_id));
  checked(statement.bind_text(3, item.title));
  checked(statement.bind_optional_text(4, item.description));
  checked(statement.bind_text(5, item.rank));
  checked(statement.bind_text(6, model::to_string(item.status)));
  checked(statement.bind_optional_text(7, time_text(item.snoozed_until)));
  checked(statement.bind_text(8, model::serialize(item.notes)));
  checked(statement.bind_int64(9, item.removed ? 1 : 0));
  checked(statement.bind_int64(10, item.version));
  checked(statement.bind_text(11, model::serialize(item.actions)));
  checked(statement.bind_optional_text(12, time_text(item.completed_at)));
  checked(statement.run());
}

void FacadeTest::insert_confirmed_context(const model::Context& context) {
  auto statement = checked(store().prepare(
      "INSERT INTO confirmed_contexts (id, name, colour, schedule, nudge_minutes, removed, version) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
  std::optional<std::int64_t> nudge;
  if (context.nudge_minutes) nudge = *context.nudge_minutes;
  checked(statement.bind_text(1, context.id.to_string()));
  checked(statement.bind_text(2, context.name));
  checked(statement.bind_text(3, context.colour));
  checked(statement.bind_text(4, schedule::serialize(context.schedule)));
  checked(statement.bind_optional_int64(5, nudge));
  checked(statement.bind_int64(6, context.removed ? 1 : 0));
  checked(statement.bind_int64(7, context.version));
  checked(statement.run());
}

void FacadeTest::exec(const std::string& sql) {
  auto statement = checked(store().prepare(sql));
  checked(statement.run());
}

model::Item FacadeTest::confirmed_item(const std::string& title, const std::string& rank) {
  model::Item item;
  item.id = Uuid::random(ids_);
  item.title = title;
  item.rank = rank;
  item.version = 1;
  return item;
}

}  // namespace tovlane::testing
