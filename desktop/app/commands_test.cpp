// The command table as the pages meet it: exact names, the argument forms,
// the framework's texts, and which thread answers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <latch>
#include <set>
#include <thread>

#include "desktop/app/commands.h"
#include "desktop/commands/testing/stub_account_client.h"
#include "desktop/commands/testing/unreachable_server.h"
#include "desktop/commands/usage_commands.h"
#include "desktop/framework/memory/memory_dialogs.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/testing/memory_app.h"
#include "desktop/panel/nudges.h"
#include "desktop/panel/testing/memory_toggle_shortcut.h"
#include "desktop/state/open_list.h"
#include "desktop/usage/sharing.h"
#include "desktop/usage/testing/memory_sender.h"
#include "desktop/window/placement.h"
#include "desktop/window/wheel.h"

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

// What a page would get back. `json` is still encoded, for a rejection too, so its text arrives in
// quotes.
struct Answer {
  bool ok = false;
  std::string json;
};

// Written out by hand instead of being read from the table, so a renamed or dropped command shows
// up. A name entered twice would collapse in the set and miss the count of 49.
const std::set<std::string> kCommands = {
    "snapshot", "completed_items", "add_item", "retitle_item", "describe_item", "move_item",
    "move_item_to_context", "snooze_item", "unsnooze_item", "pin_item", "complete_item", "reopen_item",
    "remove_item", "add_note", "add_action", "add_next_action", "rename_action", "set_action_done",
    "move_action", "remove_action", "make_next_action", "create_context", "rename_context",
    "recolour_context", "remove_context", "schedule_context", "switch_context", "follow_schedule",
    "set_context_nudge", "set_nudge_interval", "set_nudge_sound", "set_new_items", "set_mode",
    "window_grows_up", "begin_drag", "nudge", "open_wheel", "close_wheel", "open_settings",
    "toggle_shortcut", "set_toggle_shortcut", "pause_toggle_shortcut", "export_list", "account",
    "request_sign_in_link", "sign_in_with_code", "sign_out", "usage_sharing", "set_usage_sharing"};

// Each test gets its own app in memory, a list on disk in its own folder, and the state the
// commands look up, except the sync client: tests that need one register it themselves.
class PageCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // folders.
    root = fs::temp_directory_path() / ("tovlane-commands-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left, so the list starts out
    // empty.
    fs::remove_all(root);
    // Points the app's data folder at the test's own, away from the user's real list.
    memory = std::make_unique<testing::MemoryApp>(std::map<std::string, std::string>{{"XDG_DATA_HOME", root.string()}});
    // The opener is virtual and is called here, not in a constructor, so a derived fixture's
    // override and its members are ready.
    auto list = open_list(memory->app, list_opener());
    ASSERT_TRUE(list.ok()) << list.error();
    // The fixture keeps its own pointer to the lists, so tests can hold or poison the very lock
    // the commands use.
    lists = std::make_shared<Lists>(Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(list).value())});
    memory->app.state().manage(lists);
    // What start-up registers before any page command.
    manage_status_bar(memory->app, std::make_shared<MemoryStatusBar>(memory->main_thread));
    manage_dialogs(memory->app, std::make_shared<MemoryDialogs>());
    auto nudges = nudge::submenu(memory->app, std::make_shared<MemorySoundPlayer>());
    ASSERT_TRUE(nudges.ok()) << nudges.error();
    memory->app.state().manage(nudges->nudges);
    memory->app.state().manage(testing::memory_toggle_shortcut());
    auto placement = window::Placement::load(memory->app);
    ASSERT_TRUE(placement.ok()) << placement.error();
    memory->app.state().manage(*placement);
    // The calls below name `main` as their window, so it has to exist for commands that act on the
    // calling window.
    WindowSpec panel;
    panel.label = "main";
    panel.page = "index.html";
    ASSERT_TRUE(memory->windows.create_window(panel).ok());
  }
  void TearDown() override {
    memory.reset();
    fs::remove_all(root);
  }

  // Opens the list the commands reach: the session's secret in memory.
  virtual ListOpener list_opener() { return memory_list_opener(); }

  // Calls as the bridge does, with the arguments' text as sent; a future for
  // the answer, which a main-thread command has given on return.
  std::future<Answer> call_async(const std::string& name, const std::string& args_text, std::string window = "main") {
    // Shared with the reply, which for an asynchronous command may be given after this function
    // has returned.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    // A promise takes one value only, so a command that answered twice would throw here instead of
    // passing unnoticed.
    Reply reply([promise](bool ok, std::string json) { promise->set_value({ok, std::move(json)}); });
    // Parses without exceptions: bad text gives a discarded value, which is not an object and so
    // becomes an empty one below. The raw text is passed along as well, which is how the commands
    // can still tell that `[1]` was sent.
    nlohmann::json args = nlohmann::json::parse(args_text, nullptr, false);
    // The table belongs to the fixture and is captured through `this`, so asynchronous calls have
    // to finish before the test ends.
    dispatch_call(memory->app, [this](App& app, Call& c) { return table.invoke(app, c); },
                  Call{name, args.is_object() ? args : nlohmann::json::object(), std::move(window), reply, args_text});
    return future;
  }
  // Fits both kinds of command: a main-thread answer is already there, and an asynchronous one
  // gets 5 s before a failure is recorded.
  Answer call(const std::string& name, const std::string& args_text = "{}") {
    auto future = call_async(name, args_text);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready) << name;
    return future.get();
  }
  // Returns the answer still encoded as JSON, so callers parse it themselves.
  std::string ok(const std::string& name, const std::string& args_text = "{}") {
    Answer answer = call(name, args_text);
    EXPECT_TRUE(answer.ok) << name << " " << args_text << " -> " << answer.json;
    return answer.json;
  }
  // Decoding as a string also checks the form: a rejection that is not a JSON string would throw.
  std::string rejected(const std::string& name, const std::string& args_text) {
    Answer answer = call(name, args_text);
    EXPECT_FALSE(answer.ok) << name << " " << args_text;
    return nlohmann::json::parse(answer.json).get<std::string>();
  }
  // Returns the new item's id without its quotes, ready to be placed into other arguments. The
  // title is encoded by the JSON library, so it may hold quotes.
  std::string add_item(const std::string& title = "Milk") {
    return nlohmann::json::parse(ok("add_item", nlohmann::json{{"title", title}}.dump())).get<std::string>();
  }
  // Counts from the start of the test, so an add_item used as preparation is included.
  size_t items_changed() {
    size_t count = 0;
    for (const auto& event : memory->events.events()) count += event.name == "items-changed";
    return count;
  }

  fs::path root;
  std::unique_ptr<testing::MemoryApp> memory;
  std::shared_ptr<Lists> lists;
  // Built with the fixture, before SetUp registers any state; this works because the entries look
  // state up only when called.
  CommandTable table = build_command_table();
};

TEST_F(PageCommandsTest, KnowsExactlyTheFortyNineNames) {
  ASSERT_EQ(kCommands.size(), 49u);
  for (const std::string& name : kCommands) {
    // The answers are dropped: true from invoke says only that the name is known, even when the
    // command rejects its empty arguments.
    Call call{name, nlohmann::json::object(), "main", Reply([](bool, std::string) {})};
    EXPECT_TRUE(table.invoke(memory->app, call)) << name;
  }
  // Near misses that a looser match would accept: other case, a space on either side, a prefix, a
  // longer name and no name at all.
  for (std::string name : {"Snapshot", "snapshot ", " snapshot", "add_Item", "snap", "export_list_now", ""}) {
    Call call{name, nlohmann::json::object(), "main", Reply([](bool, std::string) {})};
    EXPECT_FALSE(table.invoke(memory->app, call)) << "'" << name << "'";
  }
  // Goes through the whole dispatch, where an unknown name becomes a rejection the page can read.
  EXPECT_EQ(rejected("Snapshot", "{}"), "command Snapshot not found");
}

TEST_F(PageCommandsTest, ReadsTheArgumentFormsAndNamesTheKeyWhenOneDoesNotRead) {
  const std::string id = add_item();
  const std::string with_id = "{\"id\":\"" + id + "\",";
  // Rejections are compared by their start only, so texts that end in a colon here leave the
  // parser's own wording free.
  struct Case {
    const char* command;
    std::string args;
    const char* text;  // the start of the rejection; empty: accepted
  };
  // The cases run in order against one list, so accepted ones leave their changes behind for the
  // later ones. 4294967296 is one more than 32 unsigned bits can hold. The repeated `pinned` can
  // be found only in the raw text, because a parsed JSON object keeps a single value for each key.
  const std::vector<Case> cases = {
      {"move_item", with_id + "\"index\":-1}", "invalid args `index` for command `move_item`: "},
      {"move_item", with_id + "\"index\":1.5}", "invalid args `index` for command `move_item`: "},
      {"move_item", with_id + "\"index\":0}", ""},
      {"set_context_nudge", "{\"nudgeMinutes\":4294967296}", "invalid args `nudgeMinutes` for command `set_context_nudge`: "},
      {"set_context_nudge", "{\"nudgeMinutes\":-1}", "invalid args `nudgeMinutes`"},
      {"set_context_nudge", "{\"nudgeMinutes\":30}", ""},
      {"set_context_nudge", "{}", ""},
      {"snooze_item", with_id + "\"until\":\"2030-05-01\"}", "invalid args `until` for command `snooze_item`: "},
      {"snooze_item", with_id + "\"until\":\"tomorrow\"}", "invalid args `until`"},
      {"set_mode", R"({"mode":"TopTen","rows":3,"captions":0,"compact":false})", "invalid args `mode` for command `set_mode`: "},
      {"set_mode", R"({"mode":"glance","rows":3,"captions":0})", "command set_mode missing required key compact"},
      {"set_mode", R"({"mode":"topTen","rows":3,"captions":0,"compact":false})", ""},
      {"rename_context", R"({"contextId":null,"name":"Home base"})", ""},
      {"recolour_context", R"({"contextId":null,"colour":"sky"})", ""},
      {"move_item_to_context", with_id + "\"contextId\":null}", ""},
      {"remove_context", R"({"contextId":null})", "invalid args `contextId` for command `remove_context`: "},
      {"schedule_context", R"({"contextId":null,"schedule":[]})", "invalid args `contextId` for command `schedule_context`: "},
      {"set_new_items", R"({"settings":{"placement":"top"}})", "invalid args `settings` for command `set_new_items`: missing field `pinned`"},
      {"set_new_items", R"({"settings":{"placement":"top","pinned":true,"pinned":false}})", "invalid args `settings` for command `set_new_items`: duplicate field `pinned`"},
      {"set_new_items", R"({"settings":{"placement":"middle","pinned":true}})", "invalid args `settings`"},
      {"set_new_items", R"({"settings":{"placement":"top","pinned":true,"colour":"sky"},"extra":1})", ""},
      {"add_item", R"({"description":"no title"})", "command add_item missing required key title"},
      {"add_item", R"({"title":"Eggs","description":null,"unknown":[1,2]})", ""},
      {"open_wheel", with_id + "\"x\":3,\"y\":4.5}", ""},
      {"close_wheel", R"({"refocus":"yes"})", "invalid args `refocus` for command `close_wheel`: "},
  };
  for (const Case& c : cases) {
    Answer answer = call(c.command, c.args);
    if (std::string(c.text).empty()) {
      EXPECT_TRUE(answer.ok) << c.command << " " << c.args << " -> " << answer.json;
    } else {
      ASSERT_FALSE(answer.ok) << c.command << " " << c.args;
      // rfind from position 0 can match only at the very start, so 0 means that the answer begins
      // with the expected text.
      EXPECT_EQ(nlohmann::json::parse(answer.json).get<std::string>().rfind(c.text, 0), 0u)
          << c.command << " " << c.args << " -> " << answer.json;
    }
  }
}

// The same 200 nested arrays are sent under a key the command does not read and then under one it
// does: the first call succeeds and the second hits the recursion limit.
TEST_F(PageCommandsTest, OnlyTheKeysACommandReadsAreParsed) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  ok("set_context_nudge", R"({"contextId":null,"nudgeMinutes":45,"extra":)" + deep + "}");
  nlohmann::json snapshot = nlohmann::json::parse(ok("snapshot"));
  // The null `contextId` addressed the default context, which is the first in the snapshot.
  EXPECT_EQ(snapshot["contexts"][0]["nudgeMinutes"], 45);
  EXPECT_EQ(rejected("set_context_nudge", R"({"contextId":null,"nudgeMinutes":)" + deep + "}"),
            "invalid args `nudgeMinutes` for command `set_context_nudge`: recursion limit exceeded");
  // The arguments fail as a whole before any key is read, so the text names the command but no
  // key.
  EXPECT_EQ(rejected("set_context_nudge", "[1]"), "invalid args for command `set_context_nudge`: the arguments must be an object");
}

TEST_F(PageCommandsTest, ATimeWithAnOffsetIsReadAsItsInstantInUtc) {
  const std::string id = add_item();
  // 09:00 at two hours ahead of UTC is 07:00Z. The year is far off, so the item is still snoozed
  // when the snapshot is taken.
  ok("snooze_item", "{\"id\":\"" + id + "\",\"until\":\"2090-05-01T09:00:00+02:00\"}");
  nlohmann::json snapshot = nlohmann::json::parse(ok("snapshot"));
  ASSERT_EQ(snapshot["snoozed"].size(), 1u);
  EXPECT_EQ(snapshot["snoozed"][0]["snoozedUntil"], "2090-05-01T07:00:00Z");
}

// Puts a marker into an id, a mode and a field inside an object, and looks for it in the
// rejection. In the snooze case the id is read first, so it is the id and not the bad time that is
// reported.
TEST_F(PageCommandsTest, RejectionsNeverQuoteTheValueSent) {
  const std::string secret = "tok-5ecret-value";
  for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
           {"retitle_item", "{\"id\":\"" + secret + "\",\"title\":\"x\"}"},
           {"snooze_item", "{\"id\":\"" + secret + "\",\"until\":\"x\"}"},
           {"set_mode", "{\"mode\":\"" + secret + "\",\"rows\":1,\"captions\":1,\"compact\":true}"},
           {"set_new_items", "{\"settings\":{\"placement\":\"" + secret + "\",\"pinned\":true}}"}}) {
    EXPECT_EQ(rejected(command, args).find(secret), std::string::npos) << command;
  }
}

TEST_F(PageCommandsTest, AnArgumentFailureRunsNothingAndTakesNoLock) {
  // Another thread holds the list lock throughout.
  std::promise<void> release;
  // Makes sure the other thread really has the lock before the calls are made; otherwise they
  // could pass without proving anything.
  std::latch held(1);
  std::thread holder([&] {
    auto guard = lists->list->lock();
    held.count_down();
    release.get_future().wait();
  });
  held.wait();
  // Neither call gets past its arguments: the first lacks `title`, and the second has a readable
  // id but the index -1. A command that took the lock first would wait for the holder, which
  // itself waits for this test.
  auto missing = call_async("add_item", R"({"description":"x"})");
  auto invalid = call_async("move_item", R"({"id":"00000000-0000-4000-8000-000000000000","index":-1})");
  EXPECT_EQ(missing.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(invalid.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  // The holder has to let go and be joined before the snapshot below, which needs the lock itself.
  release.set_value();
  holder.join();
  EXPECT_FALSE(missing.get().ok);
  EXPECT_EQ(items_changed(), 0u);
  EXPECT_EQ(nlohmann::json::parse(ok("snapshot"))["items"].size(), 0u);
}

// Follows the event count: 1 after adding, still 1 after the refused blank title, 2 after a rename
// to the same title, and still 2 once the lock is poisoned.
TEST_F(PageCommandsTest, AListChangeEmitsOnSuccessOnlyAndAPoisonedLockIsReported) {
  const std::string id = add_item();
  EXPECT_EQ(items_changed(), 1u);
  EXPECT_FALSE(call("retitle_item", "{\"id\":\"" + id + "\",\"title\":\"  \"}").ok);
  EXPECT_EQ(items_changed(), 1u);
  ok("retitle_item", "{\"id\":\"" + id + "\",\"title\":\"Milk\"}");  // changes nothing, still emits
  EXPECT_EQ(items_changed(), 2u);

  // The exception leaves the scope while the guard is alive, and that is what poisons the lock. It
  // is caught at once, as only its effect on the lock matters.
  try {
    auto guard = lists->list->lock();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  // A changing command and a reading one both report the poisoned lock, so neither goes on with a
  // list that may be half changed.
  EXPECT_EQ(rejected("add_item", R"({"title":"Eggs"})"), "poisoned lock: another task failed inside");
  EXPECT_EQ(rejected("snapshot", "{}"), "poisoned lock: another task failed inside");
  EXPECT_EQ(items_changed(), 2u);
}

TEST_F(PageCommandsTest, MissingStateIsRejectedNamingTheCommand) {
  // No sync client is registered in this fixture.
  std::string text = rejected("account", "{}");
  // Looks for the two names only, which leaves the rest of the text free.
  EXPECT_NE(text.find("account"), std::string::npos);
  EXPECT_NE(text.find("client"), std::string::npos);
}

// A sync client whose sign-out waits for the test.
class BlockingClient final : public testing::StubAccountClient {
 public:
  // Signals that it has begun, waits for the test, then fails with a text that must reach the page
  // unchanged.
  Expected<void, std::string> sign_out() override {
    started.count_down();
    finish.wait();
    return fail(std::string("The sign-in server could not be reached."));
  }
  // Counts down from 1 and cannot be reset, so each client serves a single sign_out.
  std::latch started{1};
  // Has to be set before sign_out is called, because waiting on an empty future is undefined.
  std::shared_future<void> finish;
};

TEST_F(PageCommandsTest, SnapshotIsAnsweredWhileAnAsynchronousCommandWaits) {
  auto client = std::make_shared<BlockingClient>();
  std::promise<void> finish;
  client->finish = finish.get_future().share();
  // The type is spelled out so that the client is registered as an AccountClient, the type the
  // commands look up, and not as a BlockingClient.
  memory->app.state().manage<AccountClient>(client);

  auto signing_out = call_async("sign_out", "{}");
  // From here on the sign-out is known to be running, so the snapshot really is asked for during
  // the wait.
  client->started.wait();
  EXPECT_TRUE(call("snapshot").ok);
  // Still unanswered after the snapshot, so the snapshot did not have to wait for the sign-out to
  // end.
  EXPECT_EQ(signing_out.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  finish.set_value();
  ASSERT_EQ(signing_out.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  Answer answer = signing_out.get();
  EXPECT_FALSE(answer.ok);
  // The answer is compared undecoded, hence the quotes inside the text.
  EXPECT_EQ(answer.json, "\"The sign-in server could not be reached.\"");
}

// A credential store whose reads wait, up to 5 s, while it is held: an
// unlock prompt that nobody has answered yet.
class WaitingKeyring final : public store::CredentialStore {
 public:
  // Passes straight through unless held. While it waits the mutex is free, so hold() and the two
  // queries can get in. Whether released or timed out, it reports that nothing is stored.
  Expected<std::optional<std::string>, store::CredentialError> read() override {
    std::unique_lock lock(mutex_);
    ++reads_begun_;
    ++waiting_;
    // Wakes wait_for_a_read, which shares this condition variable with the waiting reads; that is
    // why every notification goes to all waiters.
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return !held_; });
    --waiting_;
    return std::optional<std::string>();
  }
  Expected<Unit, store::CredentialError> write(std::string_view) override { return Unit{}; }
  Expected<Unit, store::CredentialError> erase() override { return Unit{}; }

  void hold(bool held) {
    {
      std::lock_guard lock(mutex_);
      held_ = held;
    }
    // Sent after the mutex is released, so a woken read can take it at once.
    changed_.notify_all();
  }
  // Until a read has begun; false after `timeout`.
  bool wait_for_a_read(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return reads_begun_ > 0; });
  }
  bool a_read_waits() {
    std::lock_guard lock(mutex_);
    return waiting_ > 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  // Never falls, so wait_for_a_read also sees a read that has already ended, while `waiting_`
  // counts only the reads still inside.
  int reads_begun_ = 0;
  int waiting_ = 0;
};

// The same fixture with the list's store opened over the waiting keyring, so a test can hold up a
// credential read while the rest of the app works as usual.
class AccountWithAWaitingKeyringTest : public PageCommandsTest {
 protected:
  ListOpener list_opener() override {
    // Copies the shared pointer into the opener, so the store and the test use the same keyring
    // and the opener does not depend on the fixture.
    return [keyring = keyring](const fs::path& database) -> Expected<ListFacade, std::string> {
      auto opened = store::Store::open(database.string(), keyring);
      if (!opened.ok()) return fail(opened.error().message());
      return facade_over(std::move(opened).value());
    };
  }
  std::shared_ptr<WaitingKeyring> keyring = std::make_shared<WaitingKeyring>();
};

TEST_F(AccountWithAWaitingKeyringTest, TheMainThreadAnswersWhileTheAccountWaitsForTheKeyring) {
  memory->app.state().manage<AccountClient>(sync_account_client(
      std::make_shared<Client>(lists->list, std::make_shared<testing::UnreachableServer>(), root, "computer")));
  // Held only now, after SetUp has opened the list, so the set-up cannot get stuck on it.
  keyring->hold(true);
  auto account = call_async("account", "{}");
  // Without this wait the calls below might be answered before the account command had reached the
  // keyring, and the test would show nothing.
  ASSERT_TRUE(keyring->wait_for_a_read(std::chrono::seconds(5)));
  EXPECT_TRUE(call("snapshot").ok);
  // A write as well as a read: both have to get the list lock while the credential read is still
  // waiting.
  EXPECT_FALSE(add_item("Answered meanwhile").empty());
  // Rules out a late success: had the main thread been blocked, the read would have given up after
  // 5 s and the calls would have been answered only then, with no read waiting any more.
  EXPECT_TRUE(keyring->a_read_waits()) << "the main thread waited for the keyring";

  keyring->hold(false);
  ASSERT_EQ(account.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  Answer answer = account.get();
  ASSERT_TRUE(answer.ok) << answer.json;
  // The keyring reports nothing stored, and the account command takes that as signed out, not as
  // an error.
  EXPECT_EQ(nlohmann::json::parse(answer.json)["signedIn"], false);
}

// Opens the wheel three times: without its window, with both windows, and without the main one.
// Each call succeeds and is recorded as a use, but only the second shows the wheel.
TEST_F(PageCommandsTest, OpeningTheWheelRecordsItsUseWhetherOrNotItsWindowsExist) {
  auto usage = std::make_shared<usage::testing::MemorySender>();
  memory->app.state().manage(std::make_shared<usage::Sharing>(usage, true, usage::Origin{}));
  // Built once and used for all three calls; the item it adds emits an event of its own, which the
  // count below leaves out by name.
  const std::string args = "{\"id\":\"" + add_item() + "\",\"x\":3,\"y\":4}";
  auto wheel_shown = [&] {
    size_t count = 0;
    for (const auto& event : memory->events.events()) count += event.name == "wheel-shown";
    return count;
  };

  ok("open_wheel", args);  // no wheel window
  EXPECT_EQ(wheel_shown(), 0u);
  ASSERT_TRUE(wheel::create(memory->app).ok());
  ok("open_wheel", args);
  EXPECT_EQ(wheel_shown(), 1u);
  EXPECT_TRUE(*memory->windows.is_visible("wheel"));
  ASSERT_TRUE(memory->windows.close("main").ok());
  ok("open_wheel", args);  // no main window
  // Still 1: with the main window closed the command succeeds without showing the wheel again.
  EXPECT_EQ(wheel_shown(), 1u);
  // Waits for all three records before comparing, as they may arrive after the commands have
  // answered.
  ASSERT_TRUE(usage->wait_for(3));
  EXPECT_EQ(usage->names(), (std::vector<std::string>{"wheel-opened", "wheel-opened", "wheel-opened"}));
}

}  // namespace
}  // namespace tovlane::desktop
