// The list commands through the command table, on a real list: the order of
// the list-change form as seen from outside (what happens under the `Lists`
// lock and what after it), failures and no-ops, the poisoned lock, the
// by-hand context switch, and replies that keep the records' own text.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <random>
#include <stdexcept>

#include "core/model/change_json.h"
#include "core/model/records_json.h"
#include "core/model/views.h"
#include "desktop/app/commands.h"
#include "desktop/commands/testing/stub_account_client.h"
#include "desktop/commands/testing/unreachable_server.h"
#include "desktop/commands/list_change.h"
#include "desktop/commands/snapshot_commands.h"
#include "desktop/framework/memory/memory_dialogs.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/memory/memory_window_system.h"
#include "desktop/framework/memory/recording_emitter.h"
#include "desktop/framework/queued_main_thread.h"
#include "desktop/panel/nudges.h"
#include "desktop/panel/testing/memory_toggle_shortcut.h"
#include "desktop/state/open_list.h"
#include "desktop/usage/sharing.h"
#include "desktop/usage/testing/memory_sender.h"

namespace tovlane::desktop {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the commands did, in order, each step marked with whether `Lists` was
// held at that moment (from the first clear() on: a probe that finds the
// lock held costs a wait).
class StepLog {
 public:
  // The callback is only stored here. It is not run before the first clear(), so it may use
  // objects that are built later than the log.
  explicit StepLog(std::function<bool()> lists_held) : lists_held_(std::move(lists_held)) {}

  // With probe false the step is logged bare, without a lock mark. The probe runs before mutex_ is
  // taken, because it can wait for some time and other threads must be able to log meanwhile.
  void add(const std::string& step, bool probe = true) {
    std::string entry = step;
    if (probe && probing_) entry += lists_held_() ? " (held)" : " (free)";
    std::lock_guard hold(mutex_);
    // Only neighbours are merged: three menu changes in a row give one "menu (free)", while menu,
    // wake, menu stays three lines. The mark is part of the text, so the same step seen held and
    // then free gives two lines.
    if (entries_.empty() || entries_.back() != entry) entries_.push_back(entry);  // one line per run of steps
  }
  std::vector<std::string> entries() {
    std::lock_guard hold(mutex_);
    return entries_;
  }
  void clear() {
    std::lock_guard hold(mutex_);
    entries_.clear();
    // Stays on from here. It is atomic because add() reads it without holding mutex_.
    probing_ = true;
  }

 private:
  std::function<bool()> lists_held_;
  std::atomic<bool> probing_{false};
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Events end in the log and go to no window. The name and payload form one step, such as "emit
// items-changed null".
class LoggingEmitter final : public EventEmitter {
 public:
  explicit LoggingEmitter(StepLog& log) : log_(log) {}
  void emit_json(std::string_view name, std::string payload_json) override {
    log_.add("emit " + std::string(name) + " " + payload_json);
  }

 private:
  StepLog& log_;
};

// A menu item that logs every change made to it.
class LoggingItem final : public MenuItem {
 public:
  // Shares the wrapped item and forwards to it. Reads leave no trace; the three setters log the
  // same word before the change, so updating several properties or items in one go counts as a
  // single step.
  LoggingItem(std::shared_ptr<MenuItem> inner, StepLog& log) : inner_(std::move(inner)), log_(log) {}
  const std::string& id() const override { return inner_->id(); }
  bool is_check_item() const override { return inner_->is_check_item(); }
  std::string text() override { return inner_->text(); }
  bool is_enabled() override { return inner_->is_enabled(); }
  bool is_checked() override { return inner_->is_checked(); }
  void set_text(const std::string& text) override {
    log_.add("menu");
    inner_->set_text(text);
  }
  void set_enabled(bool enabled) override {
    log_.add("menu");
    inner_->set_enabled(enabled);
  }
  void set_checked(bool checked) override {
    log_.add("menu");
    inner_->set_checked(checked);
  }

 private:
  std::shared_ptr<MenuItem> inner_;
  StepLog& log_;
};

// Creates its items through the memory status bar and wraps each one on the way out, so whoever
// keeps the returned item logs its changes without knowing. Submenus and the status item are
// passed through unwrapped.
class LoggingStatusBar final : public StatusBar {
 public:
  LoggingStatusBar(MainThread& main_thread, StepLog& log) : inner_(main_thread), log_(log) {}
  Expected<std::shared_ptr<MenuItem>, std::string> plain_item(const std::string& id, const std::string& text,
                                                              bool enabled) override {
    return wrap(inner_.plain_item(id, text, enabled));
  }
  Expected<std::shared_ptr<MenuItem>, std::string> check_item(const std::string& id, const std::string& text,
                                                              bool enabled, bool checked) override {
    return wrap(inner_.check_item(id, text, enabled, checked));
  }
  Expected<std::shared_ptr<Submenu>, std::string> submenu(const std::string& title,
                                                          std::vector<MenuEntry> entries) override {
    return inner_.submenu(title, std::move(entries));
  }
  Expected<void, std::string> create_status_item(StatusItemSpec spec, MenuHandler handler) override {
    return inner_.create_status_item(std::move(spec), std::move(handler));
  }

 private:
  Expected<std::shared_ptr<MenuItem>, std::string> wrap(Expected<std::shared_ptr<MenuItem>, std::string> made) {
    // A failed creation is returned as it is, since there is no item to wrap.
    if (!made.ok()) return made;
    return std::shared_ptr<MenuItem>(std::make_shared<LoggingItem>(*made, log_));
  }
  MemoryStatusBar inner_;
  StepLog& log_;
};

// Only wake() is replaced, to show when a command asks for a sync; the other calls keep the stub's
// behaviour.
class LoggingClient final : public testing::StubAccountClient {
 public:
  explicit LoggingClient(StepLog& log) : log_(log) {}
  void wake() override { log_.add("wake"); }

 private:
  StepLog& log_;
};

// The reply of one page call. json is JSON text in both cases, so an error is a quoted string and
// a command without a result gives "null".
struct Answer {
  bool ok = false;
  std::string json;
};

// Valid UUID text that no test puts in the list: good enough as an argument, yet a lookup by it
// finds nothing.
const std::string kId = "00000000-0000-4000-8000-000000000001";
const std::string kActionId = "00000000-0000-4000-8000-000000000002";

// Runs commands through the real command table on a real list, with the surroundings replaced by
// logging or in-memory parts. Members are destroyed in reverse order, so log_ must stay declared
// before events_ and app_, which hold references to it directly or through what they manage.
class ListCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps runs at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("tovlane-list-commands-" + std::to_string(std::random_device()()));
    fs::create_directories(folder_);
    auto facade = memory_list_opener()(folder_ / "tovlane.db");
    ASSERT_TRUE(facade.ok()) << facade.error();
    // The fixture keeps its own share of what is managed below, so tests can inspect or poison the
    // very list the commands use.
    lists_ = std::make_shared<Lists>(Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(*facade))});

    // What start-up registers before any page command.
    manage_status_bar(app_, std::make_shared<LoggingStatusBar>(main_thread_, log_));
    manage_dialogs(app_, std::make_shared<MemoryDialogs>());
    auto nudges = nudge::submenu(app_, std::make_shared<MemorySoundPlayer>(), std::make_shared<SeededRandom>(8));
    ASSERT_TRUE(nudges.ok()) << nudges.error();
    app_.state().manage(nudges->nudges);
    app_.state().manage(lists_);
    // The explicit type turns the pointer into one to the interface before it is managed, so it is
    // not registered as a LoggingClient.
    app_.state().manage<AccountClient>(std::make_shared<LoggingClient>(log_));
    // Usage reporting with sharing on, its events logged as they are recorded.
    auto sender = std::make_shared<usage::testing::MemorySender>(
        [this](const std::string& name) { log_.add("usage " + name); });
    app_.state().manage(std::make_shared<usage::Sharing>(sender, true, usage::Origin{}));
    app_.state().manage(testing::memory_toggle_shortcut());
  }

  void TearDown() override {
    // A probe that timed out is still waiting for the list's lock. Letting each one finish here
    // ends its thread before the fixture's members go.
    for (auto& probe : probes_) probe.wait();
    // With an error code, a folder that cannot be removed does not throw out of the tear-down.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Whether another thread would have to wait for `Lists` now. A probe that
  // has to wait is left to finish once the lock is released.
  bool lists_held() {
    // Held during the wait as well, so probes run one at a time even when steps are logged from
    // several threads.
    std::lock_guard hold(probes_mutex_);
    // Another thread has to ask, since the caller may be the one holding the lock. The future must
    // be kept: the destructor of a std::async future blocks until its task ends, so dropping it
    // here would make a lock holder wait for itself. The lambda's copy of lists_ keeps the list
    // alive for a late probe.
    probes_.push_back(std::async(std::launch::async, [lists = lists_] { (void)lists->list->is_poisoned(); }));
    // An answer within 300 ms means free and a timeout means held, so each step logged under the
    // lock costs the full 300 ms.
    return probes_.back().wait_for(300ms) == std::future_status::timeout;
  }

  // A page call as the bridge makes it; main-thread commands answer before
  // the table returns.
  Answer call(const std::string& name, const std::string& args_text = "{}") {
    Answer answer;
    bool answered = false;
    // The callback writes to locals of this function by reference, so the reply has to arrive
    // before call() returns. The check on answered makes a command that did not reply fail by
    // name.
    Reply reply([&](bool ok, std::string json) {
      log_.add("reply", false);
      answer = {ok, std::move(json)};
      answered = true;
    });
    // With exceptions off, malformed text parses to a discarded value. That, like any value that
    // is not an object, is replaced by {} in the call, while args_text is passed on unchanged.
    nlohmann::json args = nlohmann::json::parse(args_text, nullptr, false);
    dispatch_call(app_, [this](App& app, Call& c) { return table_.invoke(app, c); },
                  Call{name, args.is_object() ? args : nlohmann::json::object(), "main", reply, args_text});
    EXPECT_TRUE(answered) << name;
    return answer;
  }

  std::string added_item(const std::string& title = "Water the plants") {
    Answer added = call("add_item", nlohmann::json{{"title", title}}.dump());
    EXPECT_TRUE(added.ok) << added.json;
    // The reply is the new id as a JSON string; parsing it removes the quotes, so callers can put
    // the id into their own arguments.
    return nlohmann::json::parse(added.json).get<std::string>();
  }

  // The lock is held while body runs, so body must not call a command or another helper that locks
  // the list. The assertion leaves only this helper: on a poisoned lock body is skipped and the
  // calling test goes on.
  void with_list(const std::function<void(Tovlane&)>& body) {
    auto list = lists_->list->lock();
    ASSERT_TRUE(list.ok());
    body(**list);
  }

  // Copies the changes out under the lock, so they can be compared after it is released. Tests
  // take the size before and after a command to see what it recorded.
  std::vector<model::Change> pending_changes() {
    std::vector<model::Change> changes;
    with_list([&](Tovlane& list) {
      auto pending = list.store().pending_commands();
      ASSERT_TRUE(pending.ok());
      for (const model::PendingCommand& command : *pending) changes.push_back(command.change);
    });
    return changes;
  }

  // The guard is destroyed while the exception unwinds the scope, which is what leaves the lock
  // poisoned. The exception has then done its work and is dropped.
  void poison_lists() {
    try {
      auto list = lists_->list->lock();
      throw std::runtime_error("a holder fails");
    } catch (const std::runtime_error&) {
    }
  }

  fs::path folder_;
  // The lambda reaches members declared further down. That works because it first runs after a
  // test's clear(), when the whole fixture exists.
  StepLog log_{[this] { return lists_held(); }};
  QueuedMainThread main_thread_;
  WorkerPool workers_{1};
  LoggingEmitter events_{log_};
  MemoryWindowSystem windows_;
  // The lookup function gives no value for any name, so nothing from the machine running the test
  // enters through it.
  App app_{App::Parts{main_thread_, workers_, events_, windows_,
                      [](const char*) -> std::optional<std::string> { return std::nullopt; }, "app.tovlane"}};
  std::shared_ptr<Lists> lists_;
  CommandTable table_ = build_command_table();
  std::mutex probes_mutex_;
  std::vector<std::future<void>> probes_;
};

TEST_F(ListCommandsTest, AListChangeEmitsAndWakesUnderTheLockThenChangesTheMenuAndRecordsUsageAfterIt) {
  // Added before clear(), so the steps of the addition stay out of the log under test.
  const std::string id = added_item();
  log_.clear();
  // The far date keeps the snooze in the future whenever the test is run.
  Answer snoozed = call("snooze_item", "{\"id\":\"" + id + "\",\"until\":\"2090-01-01T08:00:00Z\"}");
  ASSERT_TRUE(snoozed.ok) << snoozed.json;
  EXPECT_EQ(snoozed.json, "null");
  // The change from held to free between wake and menu shows where the lock is released. Usage
  // follows the menu, and the page gets its answer last.
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"emit items-changed null (held)", "wake (held)", "menu (free)",
                                                      "usage item-snoozed (free)", "reply"}));
}

TEST_F(ListCommandsTest, OpeningTheWheelRecordsItEvenWithNoWheelWindowToShow) {
  log_.clear();
  ASSERT_FALSE(windows_.has_window("wheel"));
  // The id names no item and there is no window to place, yet the call succeeds. Without an emit
  // or a wake in the log, it is seen not to count as a list change.
  Answer opened = call("open_wheel", "{\"id\":\"" + kId + "\",\"x\":3,\"y\":4.5}");
  ASSERT_TRUE(opened.ok) << opened.json;
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"usage wheel-opened (free)", "reply"}));
}

TEST_F(ListCommandsTest, AFailedCommandEmitsWakesAndRecordsNothing) {
  log_.clear();
  Answer missing = call("snooze_item", "{\"id\":\"" + kId + "\",\"until\":\"2090-01-01T08:00:00Z\"}");
  EXPECT_FALSE(missing.ok);
  // The error text is itself a JSON string, hence the inner quotes.
  EXPECT_EQ(missing.json, "\"item " + kId + " does not exist\"");
  EXPECT_EQ(log_.entries(), std::vector<std::string>{"reply"});
  // Nothing was added in this test, so an empty queue proves that the failed snooze recorded no
  // change.
  EXPECT_TRUE(pending_changes().empty());
}

TEST_F(ListCommandsTest, ACommandThatChangesNothingStillEmitsOnce) {
  const std::string id = added_item();
  // Adding the item has already queued something, so the test compares counts instead of expecting
  // an empty queue.
  const std::size_t queued = pending_changes().size();
  log_.clear();
  Answer reopened = call("reopen_item", "{\"id\":\"" + id + "\"}");  // it is open already
  ASSERT_TRUE(reopened.ok) << reopened.json;
  // The same steps as for a real change up to the menu, but no usage event.
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"emit items-changed null (held)", "wake (held)", "menu (free)",
                                                      "reply"}));
  EXPECT_EQ(pending_changes().size(), queued);
}

TEST_F(ListCommandsTest, APoisonedListRejectsEveryListCommandWithTheSameTextAndEmitsNothing) {
  // Both pieces are object members without braces, to be extended per command. The arguments are
  // complete, so a rejection comes from the lock and not from a missing field.
  const std::string id = "\"id\":\"" + kId + "\"";
  const std::string action = id + ",\"actionId\":\"" + kActionId + "\"";
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"add_item", R"({"title":"x"})"},
      {"retitle_item", "{" + id + ",\"title\":\"x\"}"},
      {"describe_item", "{" + id + ",\"description\":null}"},
      {"move_item", "{" + id + ",\"index\":0}"},
      {"move_item_to_context", "{" + id + ",\"contextId\":null}"},
      {"snooze_item", "{" + id + ",\"until\":\"2090-01-01T08:00:00Z\"}"},
      {"unsnooze_item", "{" + id + "}"},
      {"pin_item", "{" + id + ",\"pinned\":true}"},
      {"complete_item", "{" + id + "}"},
      {"reopen_item", "{" + id + "}"},
      {"remove_item", "{" + id + "}"},
      {"add_note", "{" + id + ",\"text\":\"x\"}"},
      {"add_action", "{" + id + ",\"text\":\"x\"}"},
      {"add_next_action", "{" + id + ",\"text\":\"x\"}"},
      {"rename_action", "{" + action + ",\"text\":\"x\"}"},
      {"set_action_done", "{" + action + ",\"done\":true}"},
      {"move_action", "{" + action + ",\"index\":0}"},
      {"remove_action", "{" + action + "}"},
      {"make_next_action", "{" + action + "}"},
      {"create_context", R"({"name":"x"})"},
      {"rename_context", R"({"contextId":null,"name":"x"})"},
      {"recolour_context", R"({"contextId":null,"colour":"sky"})"},
      {"remove_context", "{\"contextId\":\"" + kId + "\"}"},
      {"schedule_context", "{\"contextId\":\"" + kId + "\",\"schedule\":[]}"},
      {"follow_schedule", "{}"},
      {"set_context_nudge", R"({"contextId":null,"nudgeMinutes":null})"},
      {"set_nudge_interval", R"({"nudgeMinutes":30})"},
      {"set_nudge_sound", R"({"sound":false})"},
      {"set_new_items", R"({"settings":{"placement":"top","pinned":false}})"},
      {"switch_context", R"({"contextId":null})"},
      {"snapshot", "{}"},
      {"completed_items", "{}"},
  };
  // Guards the table itself: a row lost while editing would otherwise shrink the test unnoticed.
  ASSERT_EQ(calls.size(), 32u);  // the 29 list changes, the switch and the two reads
  // Once is enough, as the poison stays for all the calls that follow.
  poison_lists();
  log_.clear();
  for (const auto& [name, args] : calls) {
    Answer answer = call(name, args);
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.json, "\"poisoned lock: another task failed inside\"") << name;
  }
  // The 32 replies are equal neighbours and fold into one entry. Any emit, wake, menu or usage
  // step among them would show as a further entry.
  EXPECT_EQ(log_.entries(), std::vector<std::string>{"reply"});
}

TEST_F(ListCommandsTest, RepliesCarryTheRecordsOwnTextByteForByte) {
  // An open item with a note, a second context and a completed item give both reads below
  // something to write.
  const std::string id = added_item("Call the plumber");
  ASSERT_TRUE(call("add_note", "{\"id\":\"" + id + "\",\"text\":\"Before Friday\"}").ok);
  ASSERT_TRUE(call("create_context", R"({"name":"Work"})").ok);
  const std::string done = added_item("Renew the passport");
  ASSERT_TRUE(call("complete_item", "{\"id\":\"" + done + "\"}").ok);

  const Answer snapshot = call("snapshot");
  std::string expected;
  // The expected text comes straight from the list through the model's own serializer, so a reply
  // that was parsed and written again on its way would differ.
  with_list([&](Tovlane& list) { expected = model::serialize(*list.snapshot(commands::now(), SystemLocalZone())); });
  EXPECT_EQ(snapshot.json, expected);
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test.
  EXPECT_EQ(snapshot.json.rfind("{\"items\":", 0), 0u);  // declaration order, not alphabetical

  const Answer completed = call("completed_items");
  with_list([&](Tovlane& list) { expected = model::serialize(*list.completed_items_in(std::nullopt)); });
  EXPECT_EQ(completed.json, expected);

  // Sorted keys would put isDefault before label.
  EXPECT_EQ(call("toggle_shortcut").json, "{\"label\":\"Shift+Super+Space\",\"isDefault\":true}");
}

// Uses a real Client in place of the fixture's stub, because the key order under test is that of
// the view it produces.
TEST(AccountReply, KeepsTheAccountViewsKeyOrder) {
  const fs::path folder = fs::temp_directory_path() / ("tovlane-account-" + std::to_string(std::random_device()()));
  fs::create_directories(folder);
  {
    // The inner scope destroys the client and the list before their folder is removed.
    auto facade = memory_list_opener()(folder / "tovlane.db");
    ASSERT_TRUE(facade.ok());
    auto list = std::make_shared<PoisonableMutex<ListFacade>>(std::move(*facade));
    auto client = std::make_shared<Client>(list, std::make_shared<testing::UnreachableServer>(), folder, "computer");
    auto view = sync_account_client(client)->account();
    ASSERT_TRUE(view.ok());
    // Sorted keys would begin with email and end with syncing, so this literal fails if the view
    // passes through a sorting JSON object.
    EXPECT_EQ(view->text(),
              R"({"signedIn":false,"email":null,"syncing":false,"lastSynced":null,"problem":null,"listEmail":null})");
  }
  fs::remove_all(folder);
}

// --- the by-hand context switch ---------------------------------------------

class SwitchContextTest : public ListCommandsTest {
 protected:
  // 2030-03-14, a Thursday, 15:30:20.500 on a wall clock two hours ahead of UTC.
  static Timestamp at_local(const char* time) {
    // "15:30:20.500" becomes 2030-03-14T15:30:20.500+02:00, which is 13:30:20.500 UTC. The
    // argument needs seconds and may have a fraction.
    return *Timestamp::parse_rfc3339(std::string("2030-03-14T") + time + "+02:00");
  }

  // Works on the list directly, so it logs no steps. Without windows the context has no schedule
  // and becomes active only by a switch.
  Uuid context(const std::string& name, std::vector<schedule::Window> windows = {}) {
    Uuid id;
    with_list([&](Tovlane& list) {
      id = *list.create_context(name);
      if (!windows.empty()) {
        ASSERT_TRUE(list.schedule_context(id, windows).ok());
      }
    });
    return id;
  }
  // The numbers name all seven days, so the date does not matter. An end of "24:00" reaches
  // midnight: "00:00" to "24:00" leaves no gap in the day.
  static schedule::Window every_day(const char* start, const char* end) {
    return schedule::Window{{1, 2, 3, 4, 5, 6, 7}, start, end};
  }
  // Queues the change as given, past the decisions of switch_context, so a test can begin with a
  // switch that is in force or already over.
  void record(model::Change change) {
    with_list([&](Tovlane& list) { ASSERT_TRUE(list.enqueue(model::CommandTarget::preferences(), change).ok()); });
  }

  // Switches at `time` and gives the changes it recorded, as their JSON.
  std::vector<std::string> switch_at(const char* time, std::optional<Uuid> to) {
    // Creating contexts and schedules has queued changes too; only those from this index on belong
    // to the switch.
    const std::size_t before = pending_changes().size();
    clock_.set(at_local(time));
    log_.clear();
    // Called directly instead of through the table, so that the manual clock and the fixed zone
    // apply. For the same reason no "reply" appears in the log.
    CommandResult done = commands::switch_context(app_, *lists_, to, clock_, zone_);
    EXPECT_TRUE(done.ok()) << done.error();
    std::vector<std::string> recorded;
    std::vector<model::Change> changes = pending_changes();
    for (std::size_t i = before; i < changes.size(); ++i) recorded.push_back(model::serialize(changes[i]));
    return recorded;
  }

  // Takes its moment from the argument and leaves clock_ alone, so a test can look ahead of the
  // last switch.
  model::Snapshot snapshot_at(const char* time) {
    model::Snapshot shown;
    with_list([&](Tovlane& list) { shown = *list.snapshot(at_local(time), zone_); });
    return shown;
  }

  // Writes expected changes with the serializer that switch_at uses, so both sides compare as text
  // and a mismatch prints readably.
  static std::vector<std::string> texts(std::vector<model::Change> changes) {
    std::vector<std::string> written;
    for (const model::Change& change : changes) written.push_back(model::serialize(change));
    return written;
  }

  ManualClock clock_;
  // 7200 seconds east of UTC, the same offset as the "+02:00" in at_local; the two must change
  // together.
  FixedOffsetZone zone_{2 * 3600};
};

// The full course of a switch, expected even when it records nothing.
const std::vector<std::string> kSwitchSteps = {"emit items-changed null (held)", "wake (held)", "menu (free)",
                                               "usage context-switched (free)"};

TEST_F(SwitchContextTest, WithoutSchedulesASwitchLastsUntilTheDefaultIsChosenAgain) {
  const Uuid a = context("A");
  // No schedule means no next change, so the recorded switch has no end.
  EXPECT_EQ(switch_at("15:30:20.500", a), texts({model::SwitchContext{a, std::nullopt}}));
  EXPECT_EQ(log_.entries(), kSwitchSteps);
  EXPECT_TRUE(snapshot_at("15:31:00").switched_by_hand);
  EXPECT_EQ(snapshot_at("15:31:00").active_context_id, a);
  // The default is what applies without schedules, so choosing it removes the switch instead of
  // recording one to the default.
  EXPECT_EQ(switch_at("15:31:00", std::nullopt), texts({model::ClearContextSwitch{}}));
  EXPECT_FALSE(snapshot_at("15:31:00").switched_by_hand);
}

TEST_F(SwitchContextTest, ChoosingWhatTheSchedulesChooseRecordsNothingYetTellsEveryone) {
  const Uuid a = context("A", {every_day("00:00", "24:00")});
  // A's window covers the whole day and no switch is stored, so there is neither a switch to
  // record nor one to clear.
  EXPECT_TRUE(switch_at("15:30:20.500", a).empty());
  EXPECT_EQ(log_.entries(), kSwitchSteps);
}

TEST_F(SwitchContextTest, ChoosingTheScheduledContextDropsASwitchInForceOrExpired) {
  const Uuid a = context("A", {every_day("00:00", "24:00")});
  const Uuid b = context("B");
  // B is in force without an end, against the schedules' A. Choosing A then needs only the clear,
  // not a second switch.
  record(model::SwitchContext{b, std::nullopt});
  EXPECT_EQ(switch_at("15:30:20.500", a), texts({model::ClearContextSwitch{}}));

  // This switch ended three and a half hours before the choice but is still stored, so choosing A
  // clears it as well.
  record(model::SwitchContext{a, at_local("12:00:00")});  // ended before now
  EXPECT_EQ(switch_at("15:30:20.500", a), texts({model::ClearContextSwitch{}}));
}

TEST_F(SwitchContextTest, ASwitchLastsUntilTheNextScheduledChangeInWholeSecondsUtc) {
  context("A", {every_day("00:00", "17:00")});
  const Uuid b = context("B", {every_day("17:00", "24:00")});
  // 17:00 at two hours ahead of UTC is 15:00 UTC, the moment A's window ends and B's begins.
  const Timestamp five_pm_local = *Timestamp::parse_rfc3339("2030-03-14T15:00:00Z");
  // The schedules give A at 15:30, so here the default does need a switch. Its end is the whole
  // second 17:00:00, without the half second of the clock.
  EXPECT_EQ(switch_at("15:30:20.500", std::nullopt),
            texts({model::SwitchContext{std::nullopt, five_pm_local}}));
  // The same switch again, the schedules unchanged: nothing more to record.
  EXPECT_TRUE(switch_at("15:40:00", std::nullopt).empty());
  // An empty id stands for the default context; without the switch this would be A.
  EXPECT_EQ(snapshot_at("15:41:00").active_context_id, std::nullopt);
  EXPECT_TRUE(snapshot_at("15:41:00").switched_by_hand);
  // From the until on, the schedules decide again.
  EXPECT_EQ(snapshot_at("17:00:00").active_context_id, b);
  // The end itself is no longer part of the switch: at exactly 17:00:00 it is over.
  EXPECT_FALSE(snapshot_at("17:00:00").switched_by_hand);
}

TEST_F(SwitchContextTest, ARemovedContextIsRefusedAndNothingHappens) {
  const Uuid gone = context("Gone");
  with_list([&](Tovlane& list) { ASSERT_TRUE(list.remove_context(gone).ok()); });
  // Creating and removing the context are in the queue already, so the count is taken after them.
  const std::size_t before = pending_changes().size();
  clock_.set(at_local("15:30:20.500"));
  log_.clear();
  CommandResult refused = commands::switch_context(app_, *lists_, gone, clock_, zone_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "context " + gone.to_string() + " does not exist");
  // The refusal comes before the emit, so unlike a switch that changes nothing it leaves no step
  // at all.
  EXPECT_TRUE(log_.entries().empty());
  EXPECT_EQ(pending_changes().size(), before);
}

TEST_F(SwitchContextTest, CompletedItemsFollowASwitchInForce) {
  const Uuid c = context("C");
  // Goes through the table and so does not use clock_. With no schedules the switch has no end,
  // and the test holds at any time of day.
  ASSERT_TRUE(call("switch_context", "{\"contextId\":\"" + c.to_string() + "\"}").ok);
  const std::string in_c = added_item("In C");
  ASSERT_TRUE(call("complete_item", "{\"id\":\"" + in_c + "\"}").ok);
  // Neither the addition nor this read names a context. Finding the item shows that the read
  // follows the switch to C.
  nlohmann::json completed = nlohmann::json::parse(call("completed_items").json);
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0]["id"], in_c);
}

}  // namespace
}  // namespace tovlane::desktop
