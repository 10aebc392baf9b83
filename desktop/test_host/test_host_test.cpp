// Drives the test host as the browser tests do: a child process on a fresh
// data directory, spoken to over loopback HTTP.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/store/secret_service_credential_store.h"
#include "core/store/testing/secret_service_bus.h"
#include "desktop/app/config.h"
#include "desktop/test_host/test_host.h"
#include "test_peer/identity_service.h"
#include "test_peer/peer.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the test host as a child process, one or more per test, and checks it from outside
// through HTTP replies, the event stream, files and exit status. A process wrapper spawns the host
// and reads its greeting line, and the fixtures build an authorised HTTP client on what that line
// holds. Most checks post a command, then read the fake platform's report or replay the event log
// from its first entry. Later fixtures add a loopback peer for the remote services, which has to
// start before the host and outlive it. Whatever happens on another thread is polled against a
// deadline rather than expected at once.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Owns one host process and the two pipe ends that talk to it. Construction blocks until the host
// has printed its first line or closed its output, so once it returns the address and token are
// either filled in or empty for good.
class TestHostProcess {
 public:
  // With `errors`, the host's standard error goes to that file.
  explicit TestHostProcess(const fs::path& data_dir, std::vector<std::string> extra_args = {},
                           const std::optional<fs::path>& errors = std::nullopt) {
    // One pipe carries the host's standard input and the other its standard output. If either
    // cannot be made, the constructor returns with ready() empty, which the READY checks in the
    // tests turn into a failure.
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    // The child must not keep the write end of its own standard input: while it held a copy,
    // closing the test's end would never show as end of input and the host would not stop.
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    if (errors) {
      // The fixture has just removed its directory, and the open below happens in the child, where
      // O_CREAT makes the file but not the folder around it.
      fs::create_directories(errors->parent_path());
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // Kept in a named local because argv only borrows pointers: this string and extra_args must
    // both live until posix_spawn has returned.
    std::string dir = data_dir.string();
    std::vector<const char*> argv = {TOVLANE_TEST_HOST, "--data-dir", dir.c_str()};
    for (const std::string& arg : extra_args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    // posix_spawn takes the path as given, without a PATH search, and the child inherits this
    // process's environment. Descriptors not marked close-on-exec are inherited too, which matters
    // when a test runs two hosts.
    posix_spawn(&pid_, TOVLANE_TEST_HOST, &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its copies of the child's ends. If it kept the write end of the output
    // pipe, a host that exits without printing would never give end of file, and the read loop
    // below would block for ever.
    close(to_child[0]);
    close(from_child[1]);
    stdin_ = to_child[1];
    stdout_ = from_child[0];
    // Collects the greeting byte by byte up to the newline. A host that refuses its arguments
    // closes its output first, so the line stays empty and the loop still ends.
    std::string line;
    char c;
    while (read(stdout_, &c, 1) == 1 && c != '\n') line.push_back(c);
    // The line is three words: READY, the base URL and the token. Reading words from an empty line
    // leaves all three strings empty, which is how a refused start is recognised.
    std::istringstream words(line);
    words >> ready_ >> url_ >> token_;
  }

  // Input is closed before the wait, since end of input is what makes the host exit; waiting first
  // would hang. After finish() both guards are false, so nothing is closed or waited for twice.
  ~TestHostProcess() {
    if (stdin_ >= 0) close(stdin_);
    if (stdout_ >= 0) close(stdout_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  // Closing standard input ends the host.
  int finish() {
    // Returns the raw wait status, to be read with WIFEXITED and WEXITSTATUS. The two members are
    // reset so that the destructor leaves the closed descriptor and the reaped process alone.
    close(stdin_);
    stdin_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return status;
  }

  pid_t pid() const { return pid_; }
  const std::string& ready() const { return ready_; }
  const std::string& url() const { return url_; }
  const std::string& token() const { return token_; }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string ready_, url_, token_;
};

// Gives each test its own host on an empty data directory, plus a client that already sends the
// token. Subclasses change the host through the two virtual functions, which work because they are
// called from SetUp and not from a constructor.
class TestHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep apart tests that run at the same time in different
    // processes. Leftovers of an earlier run with the same id are removed before the host starts.
    dir = fs::temp_directory_path() / ("tovlane-test-host-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    host = std::make_unique<TestHostProcess>(dir / "data", host_args(), host_errors());
    // A failed assertion here ends SetUp, and the test body is then not run. TearDown still is, so
    // it has to cope with a client that was never made.
    ASSERT_EQ(host->ready(), "READY");
    ASSERT_EQ(host->url().rfind("http://127.0.0.1:", 0), 0u);
    client = std::make_unique<httplib::Client>(host->url());
    client->set_read_timeout(10, 0);
    // Default headers go with each request of this client, so only tests that build their own
    // client can meet the token check.
    client->set_default_headers({{"X-Test-Host-Token", host->token()}});
  }
  // Resetting the host waits for the process to end, so the directory is removed only after
  // nothing is writing to it any more.
  void TearDown() override {
    client.reset();
    host.reset();
    fs::remove_all(dir);
  }

  // Arguments after --data-dir.
  virtual std::vector<std::string> host_args() { return {}; }
  // Where the host's standard error goes; none: where the test's goes.
  virtual std::optional<fs::path> host_errors() { return std::nullopt; }

  // Sends a command as the main window would. The reply is an object with either "ok" and the
  // command's result or "err" and its error text.
  nlohmann::json invoke(const std::string& command, const nlohmann::json& args) {
    return post("/invoke", nlohmann::json{{"window", "main"}, {"command", command}, {"args", args}}.dump());
  }
  // Any status but 200, or no answer at all, comes back as JSON null. That differs from
  // {"ok":null}, so comparing with the latter fails on a refusal, and comparing with nullptr
  // checks for one.
  nlohmann::json post(const std::string& path, const std::string& body) {
    auto res = client->Post(path, body, "application/json");
    if (!res || res->status != 200) return nullptr;
    return nlohmann::json::parse(res->body);
  }

  // Each call is a new look at the platform, so a value kept from an earlier call does not follow
  // later changes.
  nlohmann::json fake() { return nlohmann::json::parse(client->Get("/fake")->body); }

  // The host's events from the first on, read until `last` has arrived.
  std::string events_until(const std::string& last) {
    // The log is replayed from its start, so events emitted before this request are included and
    // calling it twice gives the earlier ones again. Returning false from the receiver ends the
    // request; without the awaited text, the client's read timeout does.
    std::string stream;
    client->Get("/events?from=0", [&](const char* data, size_t length) {
      stream.append(data, length);
      return stream.find(last) == std::string::npos;
    });
    return stream;
  }

  // A page event that ends a stream read by events_until.
  void mark_end() {
    // The assertion leaves only this helper, not the calling test. The event comes through the
    // page route, so it lands in the log behind whatever the host has emitted by then.
    ASSERT_EQ(post("/emit", R"({"event":"item-completed","payload":"end"})"), (nlohmann::json{{"ok", nullptr}}));
  }

  // One entry of the status-bar menu as "id|text|checked" (checked: x, _ or -).
  static std::string entry(const nlohmann::json& item) {
    // Separators and submenus are told apart by their keys before "checked" and "enabled" are
    // read. An ordinary entry gives for example "nudge-15|About every 15 minutes|x", and a
    // disabled one without a mark ends in "- disabled".
    if (item.contains("separator")) return "---";
    if (item.contains("children")) return "submenu|" + item["text"].get<std::string>();
    std::string mark = item["checked"].is_null() ? "-" : (item["checked"].get<bool>() ? "x" : "_");
    if (!item["enabled"].get<bool>()) mark += " disabled";
    return item["id"].get<std::string>() + "|" + item["text"].get<std::string>() + "|" + mark;
  }
  // Flattens the menu depth-first, with a submenu's children indented by two spaces after their
  // heading. Tests index this flat list, so adding an entry shifts every index after it.
  static std::vector<std::string> entries(const nlohmann::json& menu) {
    std::vector<std::string> lines;
    for (const nlohmann::json& item : menu) {
      lines.push_back(entry(item));
      if (item.contains("children"))
        for (const nlohmann::json& child : item["children"]) lines.push_back("  " + entry(child));
    }
    return lines;
  }

  fs::path dir;
  std::unique_ptr<TestHostProcess> host;
  std::unique_ptr<httplib::Client> client;
};

// Follows one item through the real store and then reads the whole log. The exact stream
// comparison also proves that the failed calls in between emitted nothing.
TEST_F(TestHostTest, RunsTheCommandsOnTheDataDirectoryAndStreamsTheirEvents) {
  nlohmann::json added = invoke("add_item", {{"title", "Buy milk"}});
  ASSERT_TRUE(added.contains("ok")) << added.dump();
  EXPECT_TRUE(fs::is_regular_file(dir / "data" / "tovlane.db"));

  nlohmann::json snapshot = invoke("snapshot", nlohmann::json::object());
  ASSERT_EQ(snapshot["ok"]["items"].size(), 1u);
  // The result of add_item is the new item's id itself, not an object holding it.
  EXPECT_EQ(snapshot["ok"]["items"][0]["id"], added["ok"]);
  EXPECT_EQ(snapshot["ok"]["items"][0]["title"], "Buy milk");

  // A failure is the command's own text, exactly as a page receives it.
  EXPECT_EQ(invoke("retitle_item", {{"id", added["ok"]}, {"title", " "}}).count("err"), 1u);
  // Command names are matched with their case: "snapshot" works above, "Snapshot" is unknown.
  EXPECT_EQ(invoke("Snapshot", nlohmann::json::object()),
            (nlohmann::json{{"err", "command Snapshot not found"}}));
  // The raw text is read, so a repeated key is refused.
  nlohmann::json repeated = post(
      "/invoke",
      R"({"command":"set_new_items","args":{"settings":{"placement":"top","pinned":true,"pinned":false}}})");
  ASSERT_TRUE(repeated.contains("err"));
  EXPECT_NE(repeated["err"].get<std::string>().find("duplicate field"), std::string::npos);

  // The sending window is named in the call but does not appear in the streamed event, as the
  // comparison at the end shows.
  EXPECT_EQ(post("/emit", R"({"window":"wheel","event":"item-completed","payload":{"id":"x","title":"t"}})"),
            (nlohmann::json{{"ok", nullptr}}));

  std::string stream;
  client->Get("/events?from=0", [&](const char* data, size_t length) {
    stream.append(data, length);
    return stream.find("item-completed") == std::string::npos;  // stop once both are in
  });
  EXPECT_EQ(stream,
            "data: {\"event\":\"items-changed\",\"payload\":null}\n\n"
            "data: {\"event\":\"item-completed\",\"payload\":{\"id\":\"x\",\"title\":\"t\"}}\n\n");
}

TEST_F(TestHostTest, ReadsBodiesAtAnyDepthAndRefusesWhatItCannotRead) {
  // nested(2) gives "[[]]": balanced brackets, so only the depth can make a reader refuse the
  // text.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // An unread key 100,000 deep is skipped; the call works.
  EXPECT_EQ(post("/invoke", R"({"command":"add_item","args":{"title":"Milk","extra":)" + nested(100'000) + "}}").count("ok"),
            1u);
  // The nudge is stored, not lost to an extra key nested past the readers' limit.
  EXPECT_EQ(post("/invoke", R"({"command":"set_context_nudge","args":{"contextId":null,"nudgeMinutes":45,"extra":)" +
                                nested(200) + "}}"),
            (nlohmann::json{{"ok", nullptr}}));
  // The context with a null id is listed first, and its 45 minutes prove that the call above was
  // carried out and not merely answered.
  nlohmann::json snapshot = invoke("snapshot", nlohmann::json::object())["ok"];
  ASSERT_FALSE(snapshot["contexts"].empty());
  EXPECT_EQ(snapshot["contexts"][0]["id"], nullptr);
  EXPECT_EQ(snapshot["contexts"][0]["nudgeMinutes"], 45);
  // A key a command reads, nested past the limit, is refused by that command.
  nlohmann::json deep_read =
      post("/invoke", R"({"command":"set_context_nudge","args":{"contextId":null,"nudgeMinutes":)" + nested(200) + "}}");
  EXPECT_EQ(deep_read, (nlohmann::json{{"err", "invalid args `nudgeMinutes` for command `set_context_nudge`: "
                                               "recursion limit exceeded"}}));
  // Unreadable bodies get the reason; the host stays up.
  for (const std::string& body : {R"({"command":"snapshot","args":)" + std::string(50'000, '[') + "}",
                                  R"({"event":"item-completed","payload":)" + nested(300) + "}"}) {
    // The first body breaks off with 50,000 open brackets, while the second is balanced but too
    // deep for an event payload. Each goes to the route it is meant for, chosen by whether the
    // text mentions "event".
    auto res = client->Post(body.find("event") == std::string::npos ? "/invoke" : "/emit", body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(nlohmann::json::parse(res->body)["err"].get<std::string>().rfind("malformed call: ", 0), 0u) << res->body;
  }
  // A further call that succeeds shows that neither bad body took the process down.
  EXPECT_EQ(invoke("snapshot", nlohmann::json::object()).count("ok"), 1u);
}

// A missing token and a wrong one both give 403, and page files are guarded in the same way as the
// control routes.
TEST_F(TestHostTest, RefusesRequestsWithoutTheToken) {
  httplib::Client stranger(host->url());
  auto res = stranger.Post("/invoke", R"({"command":"snapshot","args":{}})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  stranger.set_default_headers({{"X-Test-Host-Token", "not-the-token"}});
  EXPECT_EQ(stranger.Get("/fake")->status, 403);
  EXPECT_EQ(stranger.Get("/index.html")->status, 403);
}

TEST_F(TestHostTest, ReportsAndDrivesTheInMemoryPlatform) {
  auto fake = client->Get("/fake");
  ASSERT_TRUE(fake);
  nlohmann::json state = nlohmann::json::parse(fake->body);
  ASSERT_FALSE(state["windows"].empty());
  EXPECT_EQ(state["windows"][0]["label"], "main");
  EXPECT_EQ(state["hotkey"], "shift+super+Space");

  // A press runs the app's own hotkey handler, which emits the "toggle-hidden" event read below.
  EXPECT_EQ(post("/fake/hotkey", ""), (nlohmann::json{{"ok", nullptr}}));
  // The two refusals differ: 409 means nothing is there to be acted on, here no open dialog, and
  // 404 means the menu has no entry with that id.
  EXPECT_EQ(client->Post("/fake/dialog", R"({"path":null})", "application/json")->status, 409);
  EXPECT_EQ(client->Post("/fake/menu", R"({"id":"no-such-item"})", "application/json")->status, 404);

  std::string stream;
  client->Get("/events?from=0", [&](const char* data, size_t length) {
    stream.append(data, length);
    // A blank line ends one event of the stream, so this stops after the first complete one.
    return stream.find("\n\n") == std::string::npos;
  });
  EXPECT_EQ(stream, "data: {\"event\":\"toggle-hidden\",\"payload\":null}\n\n");

  // A new shortcut: the desktop's hotkey and the file follow it.
  EXPECT_EQ(invoke("set_toggle_shortcut", {{"accelerator", "control+alt+KeyT"}}),
            (nlohmann::json{{"ok", {{"label", "Ctrl+Alt+T"}, {"isDefault", false}}}}));
  // The report is fetched again because the change must have reached the desktop's registration,
  // not just the command's reply.
  state = nlohmann::json::parse(client->Get("/fake")->body);
  EXPECT_EQ(state["hotkey"], "control+alt+KeyT");
  std::ifstream stored(dir / "data" / "toggle-shortcut.json", std::ios::binary);
  // The file holds a JSON string, so the quotation marks are part of the expected bytes.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "\"control+alt+KeyT\"");
  // Pausing gives the hotkey up on the desktop, so a press finds none and gets 409. Resuming
  // registers it again, and the same press then works.
  EXPECT_EQ(invoke("pause_toggle_shortcut", {{"paused", true}}), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(client->Post("/fake/hotkey", "", "application/json")->status, 409);
  EXPECT_EQ(invoke("pause_toggle_shortcut", {{"paused", false}}), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(post("/fake/hotkey", ""), (nlohmann::json{{"ok", nullptr}}));
}

// Nudges once with the sound off and once with it on. A single recorded sound is expected, so one
// played for the first nudge would show up as a second entry.
TEST_F(TestHostTest, ANudgePlaysTheSoundOnTheFakeDesktopOnlyWhileItIsOn) {
  ASSERT_EQ(invoke("set_nudge_sound", {{"sound", false}}), (nlohmann::json{{"ok", nullptr}}));
  ASSERT_EQ(invoke("nudge", nlohmann::json::object()), (nlohmann::json{{"ok", nullptr}}));
  ASSERT_EQ(invoke("set_nudge_sound", {{"sound", true}}), (nlohmann::json{{"ok", nullptr}}));
  ASSERT_EQ(invoke("nudge", nlohmann::json::object()), (nlohmann::json{{"ok", nullptr}}));
  // The sound plays on a thread of its own, after the answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Ends as soon as one sound is recorded. If none comes, the deadline ends the loop and the
  // comparison below reports the empty list.
  while (fake()["sounds"].empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(fake()["sounds"], nlohmann::json::array({"message-new-instant"}));
}

TEST_F(TestHostTest, DisplayModesSizePlaceShowAndHideTheMainPanelOnOneScreen) {
  auto main_window = [&] { return fake()["windows"][0]; };
  EXPECT_EQ(main_window()["visible"], false);
  // With no anchor file in the data directory the panel hangs from the top, so it does not grow
  // upwards.
  EXPECT_EQ(invoke("window_grows_up", nlohmann::json::object()), (nlohmann::json{{"ok", false}}));
  const nlohmann::json glance = {{"mode", "glance"}, {"rows", 3}, {"captions", 1}, {"compact", false}};
  // The panel sits 10 from the top and right edges: 910 + 360 + 10 = 1280, the width of the fake
  // screen before a test changes it.
  const nlohmann::json frame = {{"x", 910}, {"y", 10}, {"width", 360}, {"height", 202}};
  ASSERT_EQ(invoke("set_mode", glance), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(main_window(), (nlohmann::json{{"label", "main"}, {"visible", true}, {"frame", frame}}));
  // Hiding changes only the visibility; the frame has to stay, which is why the same one is
  // compared again.
  nlohmann::json hidden = glance;
  hidden["mode"] = "hidden";
  ASSERT_EQ(invoke("set_mode", hidden), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(main_window(), (nlohmann::json{{"label", "main"}, {"visible", false}, {"frame", frame}}));
}

// The anchor is read at start-up, so the first host is ended, the file written into the data
// directory it left, and a second host started on it.
TEST_F(TestHostTest, ABottomAnchorFileAtStartMakesThePanelGrowUp) {
  client.reset();
  // Waits for the first process to exit, so two hosts never have the same data directory open. The
  // client goes first because it points at that host's address.
  host.reset();
  std::ofstream(dir / "data" / "window-anchor.json")
      << R"({"monitor":"screen","horizontal":"start","vertical":"end","insetX":10,"insetY":10})";
  host = std::make_unique<TestHostProcess>(dir / "data");
  ASSERT_EQ(host->ready(), "READY");
  client = std::make_unique<httplib::Client>(host->url());
  // The second host has a new address and a new token, so the client is rebuilt from both.
  client->set_default_headers({{"X-Test-Host-Token", host->token()}});
  EXPECT_EQ(invoke("window_grows_up", nlohmann::json::object()), (nlohmann::json{{"ok", true}}));
  ASSERT_EQ(invoke("set_mode", {{"mode", "minimal"}, {"rows", 0}, {"captions", 0}, {"compact", true}}),
            (nlohmann::json{{"ok", nullptr}}));
  // Inset 10 from the left and bottom edges: 762 + 28 + 10 = 800, the height the panel is placed
  // in.
  EXPECT_EQ(fake()["windows"][0]["frame"], (nlohmann::json{{"x", 10}, {"y", 762}, {"width", 28}, {"height", 28}}));
}

// Works through the pointer, a stray move, the wheel and a change of screens in one run. The steps
// build on each other, since the later frames assume the glance panel placed at the start.
TEST_F(TestHostTest, ThePointerTickRunsInRealTimeOverTheFakeDesktop) {
  // Polls the platform until `holds` (the tick runs every 40 ms).
  auto until = [&](auto holds) {
    // The condition is tried before the deadline is looked at, so a state that already holds
    // succeeds at once. The 20 seconds only limit a failing run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!holds(fake())) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  };
  // A label that is not in the report gives JSON null, which equals no frame, so polling simply
  // goes on.
  auto frame_of = [](const nlohmann::json& state, const std::string& label) {
    for (const nlohmann::json& window : state["windows"])
      if (window["label"] == label) return window["frame"];
    return nlohmann::json();
  };
  auto at = [](int x, int y, int width, int height) {
    return nlohmann::json{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
  };
  ASSERT_EQ(invoke("set_mode", {{"mode", "glance"}, {"rows", 3}, {"captions", 1}, {"compact", false}}),
            (nlohmann::json{{"ok", nullptr}}));
  const nlohmann::json ok = {{"ok", nullptr}};
  // The point lies inside the panel at (910, 10), and the event gives it relative to that corner:
  // 930 - 910 = 20 and 40 - 10 = 30.
  ASSERT_EQ(post("/fake/pointer", R"({"x":930,"y":40})"), ok);
  EXPECT_NE(events_until("pointer-at").find("data: {\"event\":\"pointer\",\"payload\":true}\n\n"
                                            "data: {\"event\":\"pointer-at\",\"payload\":[20,30]}\n\n"),
            std::string::npos);

  // Moved by something else: back at its anchor once it rests.
  ASSERT_EQ(post("/fake/move", R"({"window":"main","x":860,"y":60})"), ok);
  EXPECT_TRUE(until([&](const nlohmann::json& state) { return frame_of(state, "main") == at(910, 10, 360, 202); }));

  // The wheel is asked for at a point of the main panel: (100, 60) is (1010, 70) on the screen.
  // The wheel's frame starts at (860, 46), so the same point is (150, 24) inside it, which is what
  // "wheel-shown" must carry.
  nlohmann::json wheel_args = {{"id", "123e4567-e89b-42d3-a456-426614174000"}, {"x", 100}, {"y", 60}};
  ASSERT_EQ(invoke("open_wheel", wheel_args), ok);
  EXPECT_EQ(frame_of(fake(), "wheel"), at(860, 46, 300, 240));
  EXPECT_NE(events_until("wheel-shown").find(R"("payload":{"itemId":"123e4567-e89b-42d3-a456-426614174000","x":150.0,"y":24.0,"up":false}})"),
            std::string::npos);

  // A change of screens re-places the panel within about a second. The
  // first look at the screens (about a second after start) only records
  // them, so a change made before it is tried again with another width.
  bool replaced = false;
  // At most six attempts of three seconds each. The width alternates between 1920 and 1600 because
  // sending the same screen again would be no change, so an attempt swallowed by the first look
  // can be made good by the next.
  for (int attempt = 0; attempt < 6 && !replaced; ++attempt) {
    const int width = attempt % 2 == 0 ? 1920 : 1600;
    ASSERT_EQ(post("/fake/monitors", nlohmann::json::array({{{"name", "screen"},
                                                              {"frame", at(0, 0, width, 1080)},
                                                              {"scale", 1}}}).dump()),
              ok);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!replaced && std::chrono::steady_clock::now() < deadline) {
      // The 370 is the panel's width of 360 plus the inset of 10, so the expected left edge is
      // 1550 on the 1920 screen and 1230 on the 1600 one.
      replaced = frame_of(fake(), "main") == at(width - 370, 10, 360, 202);
      if (!replaced) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_TRUE(replaced);

  // Coordinates must be whole numbers, both present, in an object, and in range: 4294967296 is 2
  // to the power 32 and does not fit 32 bits.
  for (const char* bad : {R"({"x":1.5,"y":2})", R"({"x":1})", "[]", R"({"x":4294967296,"y":0})"})
    EXPECT_EQ(post("/fake/pointer", bad), nullptr) << bad;
  EXPECT_EQ(post("/fake/move", R"({"window":"nowhere","x":1,"y":1})"), nullptr);
  // The zero width alone makes this frame unusable, even though its height is positive.
  EXPECT_EQ(post("/fake/monitors", R"([{"name":"s","frame":{"x":0,"y":0,"width":0,"height":1}}])"), nullptr);
}

// The export command answers while its dialog is still open; the file is written when the dialog
// gets its path.
TEST_F(TestHostTest, TheExportsSaveDialogIsAnsweredThroughTheFake) {
  ASSERT_EQ(invoke("add_item", {{"title", "Buy milk"}}).count("ok"), 1u);
  EXPECT_EQ(invoke("export_list", nlohmann::json::object()), (nlohmann::json{{"ok", nullptr}}));
  nlohmann::json state = nlohmann::json::parse(client->Get("/fake")->body);
  ASSERT_EQ(state["dialogs"].size(), 1u);
  EXPECT_EQ(state["dialogs"][0]["title"], "Export list");
  const fs::path target = dir / "export.md";
  EXPECT_EQ(post("/fake/dialog", nlohmann::json{{"path", target.string()}}.dump()), (nlohmann::json{{"ok", nullptr}}));
  // Checked without waiting, so the write has to be complete before the dialog's answer is replied
  // to.
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_TRUE(nlohmann::json::parse(client->Get("/fake")->body)["dialogs"].empty());
}

TEST_F(TestHostTest, AListChangeIsHeardBeforeItsReplyAndOnlyWhenItSucceeds) {
  nlohmann::json added = invoke("add_item", {{"title", "Buy milk"}});
  ASSERT_TRUE(added.contains("ok")) << added.dump();
  // Emitted before the reply was sent: already in the log when the reply is in.
  EXPECT_EQ(events_until("\n\n"), "data: {\"event\":\"items-changed\",\"payload\":null}\n\n");

  nlohmann::json blank = invoke("retitle_item", {{"id", added["ok"]}, {"title", "  "}});
  ASSERT_TRUE(blank.contains("err"));                              // fails: emits nothing
  EXPECT_EQ(invoke("reopen_item", {{"id", added["ok"]}}), (nlohmann::json{{"ok", nullptr}}));  // a no-op: emits once
  mark_end();
  // One "items-changed" belongs to the add and one to the reopen. The failed retitle lay between
  // them, so a stray event from it would make three.
  EXPECT_EQ(events_until("item-completed"),
            "data: {\"event\":\"items-changed\",\"payload\":null}\n\n"
            "data: {\"event\":\"items-changed\",\"payload\":null}\n\n"
            "data: {\"event\":\"item-completed\",\"payload\":\"end\"}\n\n");
}

// Covers the session and the list's account as two separate things: either can be set without the
// other, and signing out ends the first while the second stays.
TEST_F(TestHostTest, AFakeAccountIsStoredAndAnnouncedAndSignsOutThroughTheRealCommand) {
  EXPECT_EQ(invoke("account", nlohmann::json::object())["ok"],
            (nlohmann::json{{"signedIn", false}, {"email", nullptr}, {"syncing", false},
                            {"lastSynced", nullptr}, {"problem", nullptr}, {"listEmail", nullptr}}));
  // A session and the list of one account, as a sign-in leaves them (a
  // session over another account's list would be signed out by the client).
  EXPECT_EQ(post("/fake/account", R"({"email":"a@example.org","listEmail":"a@example.org"})"),
            (nlohmann::json{{"ok", nullptr}}));
  nlohmann::json account = invoke("account", nlohmann::json::object())["ok"];
  EXPECT_EQ(account["signedIn"], true);
  EXPECT_EQ(account["email"], "a@example.org");
  EXPECT_EQ(account["listEmail"], "a@example.org");

  // The session lives in the credential store: signing out clears it.
  EXPECT_EQ(invoke("sign_out", nlohmann::json::object()), (nlohmann::json{{"ok", nullptr}}));
  account = invoke("account", nlohmann::json::object())["ok"];
  EXPECT_EQ(account["signedIn"], false);
  // The list still belongs to the account after signing out, so its address is kept although no
  // session is left.
  EXPECT_EQ(account["listEmail"], "a@example.org");
  EXPECT_EQ(post("/fake/account", R"({"email":null,"listEmail":"b@example.org"})"), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(invoke("account", nlohmann::json::object())["ok"]["listEmail"], "b@example.org");
  EXPECT_EQ(post("/fake/account", R"({"email":null,"listEmail":null})"), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(invoke("account", nlohmann::json::object())["ok"]["listEmail"], nullptr);

  // A missing key, a value that is neither text nor null, and a body that is no object. Both keys
  // are required even when null is meant.
  for (const char* bad : {R"({"email":"a@example.org"})", R"({"email":1,"listEmail":null})", "[]"})
    EXPECT_EQ(client->Post("/fake/account", bad, "application/json")->status, 400) << bad;
  mark_end();
  // Three accepted calls and the sign-out give four events. The refused bodies came before the end
  // mark and add none.
  EXPECT_EQ(events_until("item-completed"),
            "data: {\"event\":\"account-changed\",\"payload\":null}\n\n"
            "data: {\"event\":\"account-changed\",\"payload\":null}\n\n"
            "data: {\"event\":\"account-changed\",\"payload\":null}\n\n"
            "data: {\"event\":\"account-changed\",\"payload\":null}\n\n"
            "data: {\"event\":\"item-completed\",\"payload\":\"end\"}\n\n");
}

TEST_F(TestHostTest, FakeEventsAreTheHostsOwnAndReachTheStream) {
  EXPECT_EQ(post("/fake/event", R"({"event":"wheel-open","payload":{"itemId":"i","x":1,"y":2,"up":false}})"),
            (nlohmann::json{{"ok", nullptr}}));
  // Without a "payload" key the event is sent with null, as the stream below shows.
  EXPECT_EQ(post("/fake/event", R"({"event":"toggle-hidden"})"), (nlohmann::json{{"ok", nullptr}}));
  // The page's own event, a name off the table, a name that differs in case, no name.
  for (const char* body : {R"({"event":"item-completed","payload":{}})", R"({"event":"wheel-closed"})",
                           R"({"event":"Items-changed"})", R"({"payload":null})", "[]"}) {
    auto res = client->Post("/fake/event", body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << body;
  }
  // An /invoke reply counts the events logged so far, its own included.
  auto added = client->Post("/invoke", R"({"command":"add_item","args":{"title":"x"}})", "application/json");
  ASSERT_TRUE(added);
  // The two accepted fake events and this command's "items-changed" make three; the five refused
  // bodies were not logged. A reader can use the count to know how far to read the stream.
  EXPECT_EQ(added->get_header_value("X-Test-Host-Events"), "3");
  EXPECT_EQ(events_until("items-changed"),
            "data: {\"event\":\"wheel-open\",\"payload\":{\"itemId\":\"i\",\"x\":1,\"y\":2,\"up\":false}}\n\n"
            "data: {\"event\":\"toggle-hidden\",\"payload\":null}\n\n"
            "data: {\"event\":\"items-changed\",\"payload\":null}\n\n");
}

TEST_F(TestHostTest, TheStatusBarMenuIsTheRealOneAndFollowsTheList) {
  nlohmann::json state = fake();
  EXPECT_EQ(state["statusItem"], (nlohmann::json{{"id", "tovlane"}, {"tooltip", "Tovlane"}}));
  // The whole menu is compared, order and marks included, so any change to a label or default has
  // to be made here too.
  EXPECT_EQ(entries(state["menu"]), (std::vector<std::string>{
                                        "toggle|Show or hide  Shift+Super+Space|-",
                                        "contexts|Settings\u2026|-",
                                        "submenu|Nudges",
                                        "  nudge-current|Home: nudges about every 15 minutes|- disabled",
                                        "  ---",
                                        "  nudge-heading|Default interval|- disabled",
                                        "  nudge-off|Off|_",
                                        "  nudge-15|About every 15 minutes|x",
                                        "  nudge-30|About every 30 minutes|_",
                                        "  nudge-60|About every hour|_",
                                        "  ---",
                                        "  nudge-sound|Play a sound|x",
                                        "  nudge-now|Nudge now|-",
                                        "open-at-login|Open at login|x",
                                        "---",
                                        "update|Check for updates\u2026|-",
                                        "quit|Quit Tovlane|-",
                                    }));

  // A page command moves the marks; a click goes through the real handler.
  ASSERT_EQ(invoke("set_nudge_interval", {{"nudgeMinutes", 30}}), (nlohmann::json{{"ok", nullptr}}));
  // Positions count the flattened list: 3 is the line for the current context, and 7, 8 and 9 are
  // the 15, 30 and 60 minute choices.
  std::vector<std::string> menu = entries(fake()["menu"]);
  EXPECT_EQ(menu[3], "  nudge-current|Home: nudges about every 30 minutes|- disabled");
  EXPECT_EQ(menu[7], "  nudge-15|About every 15 minutes|_");
  EXPECT_EQ(menu[8], "  nudge-30|About every 30 minutes|x");
  EXPECT_EQ(post("/fake/menu", R"({"id":"nudge-60"})"), (nlohmann::json{{"ok", nullptr}}));
  // The click must reach the store as well as the menu, so the value is read back through a
  // command before the mark is checked.
  EXPECT_EQ(invoke("snapshot", nlohmann::json::object())["ok"]["defaultNudgeMinutes"], 60);
  EXPECT_EQ(entries(fake()["menu"])[9], "  nudge-60|About every hour|x");

  EXPECT_EQ(fake()["exitCodes"], nlohmann::json::array());
  // Quit goes to the recording exit, which notes the code 0 and lets the process live on; that is
  // why the report can still be fetched afterwards.
  EXPECT_EQ(post("/fake/menu", R"({"id":"quit"})"), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(fake()["exitCodes"], nlohmann::json::array({0}));
}

TEST_F(TestHostTest, ACancelledOrFailedExportWritesNothingAndAFailureShowsOneErrorDialog) {
  ASSERT_EQ(invoke("export_list", nlohmann::json::object()), (nlohmann::json{{"ok", nullptr}}));
  // A null path stands for a cancelled dialog: it closes and no error follows.
  EXPECT_EQ(post("/fake/dialog", R"({"path":null})"), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_TRUE(fake()["dialogs"].empty());
  EXPECT_FALSE(fs::exists(dir / "export.md"));

  // An ordinary file used as if it were a folder makes the write fail whatever rights the user
  // running the test has.
  std::ofstream(dir / "plain-file") << "not a folder";
  ASSERT_EQ(invoke("export_list", nlohmann::json::object()), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(post("/fake/dialog", nlohmann::json{{"path", (dir / "plain-file" / "list.md").string()}}.dump()),
            (nlohmann::json{{"ok", nullptr}}));
  nlohmann::json dialogs = fake()["dialogs"];
  // The answered save dialog is gone and the error dialog is the one that remains, so exactly one
  // is expected.
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["kind"], "error");
  EXPECT_EQ(dialogs[0]["title"], "Export list");
  // Only the fixed beginning is compared, because the reason after it comes from the system.
  EXPECT_EQ(dialogs[0]["text"].get<std::string>().rfind(
                "Tovlane could not export the list. The file could not be written: ", 0),
            0u);
}

TEST_F(TestHostTest, ServesThePagesWithTheAppsHeaders) {
  auto page = client->Get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
  EXPECT_NE(page->get_header_value("Content-Security-Policy"), "");
  // A file that does not exist gives 404 rather than falling back to the start page.
  EXPECT_EQ(client->Get("/no-such-file.js")->status, 404);
}

TEST_F(TestHostTest, EndsWhenItsStandardInputCloses) {
  int status = host->finish();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TestHostTest, EndsOnSigterm) {
  // The host must catch the signal and leave by itself: had the signal killed it, WIFEXITED would
  // be false.
  kill(host->pid(), SIGTERM);
  int status = 0;
  // The process is reaped here directly, so the wait in the wrapper's destructor finds no such
  // child and returns at once.
  waitpid(host->pid(), &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  host.reset();
}

// The host's standard error kept in a file, to be read.
class TestHostErrorsTest : public TestHostTest {
 protected:
  // The directory is set in SetUp before this is called, so the path already points into the
  // test's own folder.
  std::optional<fs::path> host_errors() override { return errors_path(); }
  fs::path errors_path() const { return dir / "stderr.txt"; }
  // Reads the file as it stands now. Call it after finish(), when the host can write no more
  // lines.
  std::vector<std::string> error_lines() const {
    std::ifstream in(errors_path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// One delivery of 2,000 sign-in links (as a local program could hand over):
// the host goes on, signing in with at most eight at once while 32 wait,
// and says once that it dropped the rest.
TEST_F(TestHostErrorsTest, ThousandsOfSignInLinksAtOnceLeaveTheHostRunning) {
  // One request carries all the links, so they are handed over together and the limit on waiting
  // ones is reached.
  nlohmann::json urls = nlohmann::json::array();
  for (int i = 0; i < 2000; ++i) urls.push_back("tovlane://auth/callback?token=" + std::to_string(i));
  ASSERT_EQ(post("/fake/open", nlohmann::json{{"urls", urls}}.dump()), (nlohmann::json{{"ok", nullptr}}));

  // The threads are counted from their start, within the delivery; each
  // sign-in ends (the host has no sign-in service to ask).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  nlohmann::json threads;
  // The assignment inside the condition keeps the last report, so the checks below use the same
  // look that ended the loop.
  while ((threads = fake()["linkThreads"])["running"] != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(threads["running"], 0);
  EXPECT_GE(threads["mostAtOnce"].get<int>(), 1);
  EXPECT_LE(threads["mostAtOnce"].get<int>(), 8);
  EXPECT_EQ(invoke("snapshot", nlohmann::json::object()).count("ok"), 1u);

  // The host is ended before its errors are read, so each line it wrote is in the file by then.
  const int status = host->finish();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> dropped;
  for (const std::string& line : error_lines())
    if (line.find("sign-in link") != std::string::npos) dropped.push_back(line);
  // How many started depends on how soon the first ones ended.
  ASSERT_EQ(dropped.size(), 1u) << ::testing::PrintToString(dropped);
  EXPECT_TRUE(std::regex_match(dropped[0], std::regex(R"(\d+ sign-in links were dropped: at most 8 sign-ins run at once and 32 wait)")))
      << dropped[0];
}

TEST(PeerSettingsTest, ThePeerAndItsCaGoTogetherAndStayLocalAndHttps) {
  // A file that exists is needed for the accepted cases; its one line is no usable certificate,
  // and nothing here connects with it.
  fs::path ca = fs::temp_directory_path() / ("tovlane-peer-ca-" + std::to_string(getpid()) + ".pem");
  { std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n"; }
  struct Case {
    std::optional<std::string> base;
    std::optional<std::string> ca_file;
    bool accepted;
  };
  // Neither value is a valid choice, but one alone is not. With both, the base has to be https on
  // the local machine and the CA a readable file, so plain http, an outside host, a missing file
  // and a folder each fail.
  const Case cases[] = {
      {std::nullopt, std::nullopt, true},
      {"https://127.0.0.1:4443", ca.string(), true},
      {"https://localhost:4443", ca.string(), true},
      {"https://127.0.0.1:4443", std::nullopt, false},
      {std::nullopt, ca.string(), false},
      {"http://127.0.0.1:4443", ca.string(), false},
      {"https://example.org:4443", ca.string(), false},
      {"https://127.0.0.1:4443", (fs::temp_directory_path() / "no-such-ca.pem").string(), false},
      {"https://127.0.0.1:4443", fs::temp_directory_path().string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base.value_or("(none)") + " " + c.ca_file.value_or("(none)"));
    EXPECT_EQ(tovlane::desktop::test_host::peer_settings(c.base, c.ca_file).ok(), c.accepted);
  }
  fs::remove(ca);
}

TEST(TestHostWithPeerTest, HandsThePeersBaseAndCaToTheServerClient) {
  auto peer = tovlane::test_peer::Peer::start();
  ASSERT_TRUE(peer) << peer.error();
  fs::path dir = fs::temp_directory_path() / ("tovlane-test-host-peer-" + std::to_string(getpid()));
  fs::remove_all(dir);
  {
    // The inner block ends this host before the next one starts on the same data directory, while
    // the peer stays up for both.
    TestHostProcess host(dir / "data", std::vector<std::string>{"--peer", (*peer)->base(), "--ca-file", (*peer)->ca_file().string()});
    ASSERT_EQ(host.ready(), "READY");
    httplib::Client client(host.url());
    client.set_default_headers({{"X-Test-Host-Token", host.token()}});
    auto server = nlohmann::json::parse(client.Get("/fake")->body)["server"];
    EXPECT_EQ(server["api"], (*peer)->base());
    EXPECT_EQ(server["identity"], (*peer)->base());
    EXPECT_EQ(server["caFile"], (*peer)->ca_file().string());
    // The app's own version, as the app announces it.
    EXPECT_EQ(server["userAgent"], "Tovlane/" + tovlane::desktop::build_app_config().version_text);
  }
  {
    // The peer's plain http base is refused on the command line: no greeting is printed, and the
    // process ends by itself with code 2.
    TestHostProcess refused(dir / "data", std::vector<std::string>{"--peer", (*peer)->plain_base(), "--ca-file", (*peer)->ca_file().string()});
    EXPECT_EQ(refused.ready(), "");
    int status = refused.finish();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
  }
  // The refusal has to come before any contact, so the plain listener must not have seen a single
  // connection.
  EXPECT_EQ((*peer)->plain().connections(), 0u);
  fs::remove_all(dir);
}

// The host with its remote services at a loopback peer.
class TestHostOnPeerTest : public TestHostTest {
 protected:
  // The peer starts in the constructor because SetUp asks for its address through host_args(). A
  // constructor cannot use the fatal assertions, so a failure is recorded here and tests check
  // `peer` before using it.
  TestHostOnPeerTest() {
    auto started = tovlane::test_peer::Peer::start();
    if (!started.ok()) ADD_FAILURE() << started.error();
    else peer = std::move(started).value();
  }
  void TearDown() override {
    // The host is ended first, so it does not lose its services while it is still running.
    TestHostTest::TearDown();
    if (peer) peer->stop();
  }
  std::vector<std::string> host_args() override {
    if (!peer) return {};
    std::vector<std::string> args = {"--peer", peer->base(), "--ca-file", peer->ca_file().string()};
    if (secret_service) args.push_back("--secret-service");
    return args;
  }

  // The payloads of the usage posts among `requests`.
  static std::vector<nlohmann::json> usage_posts(const std::vector<tovlane::test_peer::LoggedRequest>& requests) {
    // Requests are kept in the order of the log, so a payload's index is its place among the usage
    // posts.
    std::vector<nlohmann::json> payloads;
    for (const auto& request : requests)
      if (request.method == "POST" && request.path == "/r/e")
        payloads.push_back(nlohmann::json::parse(request.body)["payload"]);
    return payloads;
  }
  // The payloads of the usage posts so far.
  std::vector<nlohmann::json> usage_posts() { return usage_posts(peer->log().all()); }

  // Waits until the usage posts so far satisfy `done`; false after `timeout`.
  bool usage_posts_until(const std::function<bool(const std::vector<nlohmann::json>&)>& done,
                         std::chrono::milliseconds timeout) {
    // The condition is judged on the usage posts alone, so other requests logged meanwhile do not
    // count towards it.
    return peer->log().wait_until([&](const auto& requests) { return done(usage_posts(requests)); }, timeout);
  }

  std::unique_ptr<tovlane::test_peer::Peer> peer;
  // Read by host_args() when the host is spawned, so it has an effect only if set before the base
  // SetUp runs.
  bool secret_service = false;
};

using UsageThroughTestHostTest = TestHostOnPeerTest;


TEST_F(UsageThroughTestHostTest, WithSharingOffTheListCommandsSendNothingAndWithItOnOneEventEach) {
  ASSERT_TRUE(peer);
  // A first start: the launch and the day.
  ASSERT_TRUE(peer->log().wait_for_count(2, std::chrono::seconds(10)));
  std::vector<nlohmann::json> launch = usage_posts();
  EXPECT_EQ(launch[0]["name"], "app-launched");
  EXPECT_EQ(launch[1]["name"], "daily-use");
  const std::string version = tovlane::desktop::build_app_config().version_text;
  EXPECT_EQ(launch[0]["data"]["version"], version);
  for (const auto& request : peer->log().matching("POST", "/r/e"))
    EXPECT_TRUE(request.header("User-Agent").value_or("").ends_with("Tovlane/" + version));

  const std::string id = invoke("add_item", {{"title", "Buy milk"}})["ok"].get<std::string>();
  // The same five commands run once with sharing off and once with it on, so the only difference
  // between the two runs is the setting.
  const auto run_the_five = [&] {
    for (const auto& [command, args] : std::vector<std::pair<std::string, nlohmann::json>>{
             {"open_wheel", {{"id", id}, {"x", 3}, {"y", 4}}},
             {"snooze_item", {{"id", id}, {"until", "2090-01-01T08:00:00Z"}}},
             {"add_note", {{"id", id}, {"text", "ask twice"}}},
             {"add_next_action", {{"id", id}, {"text", "find the shop"}}},
             {"switch_context", {{"contextId", nullptr}}},
         }) {
      EXPECT_EQ(invoke(command, args).count("ok"), 1u) << command;
    }
  };
  ASSERT_EQ(invoke("set_usage_sharing", {{"share", false}}), (nlohmann::json{{"ok", nullptr}}));
  run_the_five();
  ASSERT_EQ(invoke("set_usage_sharing", {{"share", true}}), (nlohmann::json{{"ok", nullptr}}));
  run_the_five();

  // Posts go out one after another, so any sent while sharing was off
  // would have come before these.
  ASSERT_TRUE(peer->log().wait_for_count(7, std::chrono::seconds(10)));
  std::vector<nlohmann::json> posts = usage_posts();
  ASSERT_EQ(posts.size(), 7u);
  const std::vector<std::string> names = {"wheel-opened", "item-snoozed", "note-added", "next-action-added",
                                          "context-switched"};
  // The first two posts belong to the start, so the event for names[0] is posts[2]. The names must
  // come in the order the commands ran.
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(posts[i + 2]["name"], names[i]);
    EXPECT_FALSE(posts[i + 2].contains("data")) << names[i];
  }
}

TEST_F(UsageThroughTestHostTest, AfterTheOptOutAtMostThePostUnderWayReachesASlowEndpoint) {
  ASSERT_TRUE(peer);
  ASSERT_TRUE(usage_posts_until([](const auto& posts) { return posts.size() >= 2; }, std::chrono::seconds(10)));
  // Each scripted answer is held back for 1.5 seconds. The notes therefore pile up behind the
  // first post, and the opt-out arrives while they are waiting.
  tovlane::test_peer::Reply slow = tovlane::test_peer::Reply::empty(204);
  slow.head_delay = std::chrono::milliseconds(1500);
  peer->script("POST", "/r/e", slow);

  const std::string id = invoke("add_item", {{"title", "Buy milk"}})["ok"].get<std::string>();
  for (int i = 0; i < 6; ++i) ASSERT_EQ(invoke("add_note", {{"id", id}, {"text", "note"}}).count("ok"), 1u);
  ASSERT_EQ(invoke("set_usage_sharing", {{"share", false}}), (nlohmann::json{{"ok", nullptr}}));
  // Counted after the opt-out. The post under way may or may not be in the log yet, so one more
  // than this is still allowed.
  const std::size_t at_opt_out = usage_posts().size();

  // Posts go one after another, one each 1.5 s: the six notes would have
  // brought a second one in 3 s.
  const auto count_at_least = [](std::size_t count) {
    return [count](const std::vector<nlohmann::json>& posts) { return posts.size() >= count; };
  };
  // This wait is meant to run out. Two more posts within five seconds would mean that waiting
  // notes were still being sent.
  EXPECT_FALSE(usage_posts_until(count_at_least(at_opt_out + 2), std::chrono::seconds(5)));
  // Turned on again, the next event is the next post: nothing recorded
  // before the opt-out is left to go ahead of it.
  ASSERT_EQ(invoke("set_usage_sharing", {{"share", true}}), (nlohmann::json{{"ok", nullptr}}));
  ASSERT_EQ(invoke("switch_context", {{"contextId", nullptr}}).count("ok"), 1u);
  ASSERT_TRUE(usage_posts_until(
      [](const auto& posts) { return !posts.empty() && posts.back()["name"] == "context-switched"; },
      std::chrono::seconds(10)));
  const std::vector<nlohmann::json> posts = usage_posts();
  // At the most, one post was under way and one came from the switch: a count of 3 at the opt-out
  // allows up to 5 here.
  EXPECT_LE(posts.size(), at_opt_out + 2) << "at most the post under way, then the new event";
  EXPECT_GE(posts.size(), 3u) << "the first note was under way";
}

// --- signing in through deep links ------------------------------------------

constexpr const char* kNotAsked = "This computer did not ask for this sign-in link, so Tovlane did not use it.";

class SignInThroughTestHostTest : public TestHostOnPeerTest {
 protected:
  nlohmann::json account() { return invoke_as("settings", "account", nlohmann::json::object())["ok"]; }
  // The same call as invoke() but with a chosen window name, since the account commands are sent
  // here as from the settings window.
  nlohmann::json invoke_as(const std::string& window, const std::string& command, const nlohmann::json& args) {
    return post("/invoke", nlohmann::json{{"window", window}, {"command", command}, {"args", args}}.dump());
  }
  // Waits (a while at most) until the account view satisfies `done`.
  template <class F>
  bool account_until(F done) {
    // A thousand tries with 10 ms between them wait at least ten seconds before giving up, plus
    // the time the calls themselves take.
    for (int i = 0; i < 1000; ++i) {
      if (done(account())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::vector<tovlane::test_peer::LoggedRequest> verifies() { return peer->log().matching("GET", "/auth/verify"); }
  // The database's "session" setting, read beside the running host.
  std::optional<std::string> stored_session_row() {
    // Opens its own read-only connection, so looking cannot change the host's data. No file, no
    // table or no row gives an empty optional, and the text is copied before the statement that
    // owns it is finalised.
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2((dir / "data" / "tovlane.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, "SELECT value FROM device_settings WHERE key = 'session'", -1, &statement, nullptr);
      if (statement && sqlite3_step(statement) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      sqlite3_finalize(statement);
    }
    // Called even when opening failed, because SQLite can hand back a handle then too and it has
    // to be released.
    sqlite3_close(db);
    return value;
  }

  // A settings window that is not in the report counts as hidden.
  bool settings_visible() {
    const nlohmann::json platform = fake();
    for (const nlohmann::json& window : platform["windows"])
      if (window["label"] == "settings") return window["visible"] == true;
    return false;
  }

  // Asks for a link, opens it as a deep link, and checks the sign-in through
  // the peer, the database, the events and the account view; then opens it
  // again. The link's code.
  std::string sign_in_by_deep_link() {
    // No stream: its connection would wake a sync, which clears a problem.
    peer->script("GET", "/sync/stream", tovlane::test_peer::Reply::empty(503));
    EXPECT_EQ(invoke_as("settings", "request_sign_in_link", {{"email", "a@example.org"}}),
              (nlohmann::json{{"ok", nullptr}}));
    // The peer keeps the code it would have mailed, which stands in for reading the message.
    std::optional<std::string> code = peer->identity().code_for("a@example.org");
    if (!code) {
      ADD_FAILURE() << "no code was mailed";
      return {};
    }
    const std::string link = "tovlane://auth/callback?token=" + *code;
    EXPECT_EQ(post("/fake/open", nlohmann::json{{"urls", {link}}}.dump()), (nlohmann::json{{"ok", nullptr}}));
    // The first "account-changed" is the sign-in's own.
    const std::string stream = events_until("account-changed");
    EXPECT_NE(stream.find("data: {\"event\":\"account-changed\",\"payload\":null}"), std::string::npos);
    nlohmann::json view = account();
    EXPECT_EQ(view["signedIn"], true);
    EXPECT_EQ(view["email"], "a@example.org");
    EXPECT_EQ(view["listEmail"], "a@example.org");
    const auto verified = verifies();
    EXPECT_EQ(verified.size(), 1u);
    if (!verified.empty()) {
      EXPECT_EQ(verified[0].query, "token=" + *code);
    }
    // Either no row or the JSON text null will do; anything else would mean that the session had
    // been written to the database.
    EXPECT_EQ(stored_session_row().value_or("null"), "null");  // no token in the database
    EXPECT_TRUE(settings_visible());

    // The sync that the sign-in woke ends, and nothing wakes another.
    EXPECT_TRUE(account_until([](const nlohmann::json& v) { return v["lastSynced"].is_string(); }));

    // The same link again: the request was used up.
    EXPECT_EQ(post("/fake/open", nlohmann::json{{"urls", {link}}}.dump()), (nlohmann::json{{"ok", nullptr}}));
    // The notice comes after the reply, so it is polled for. The sync has ended by now, and with
    // it the chance that another one clears the problem before it is seen.
    EXPECT_TRUE(account_until([](const nlohmann::json& v) { return v["problem"] == kNotAsked; }));
    EXPECT_EQ(account()["signedIn"], true);
    // Still one verification: the repeated link was turned down by the host itself without asking
    // the peer, and the session it had already was kept.
    EXPECT_EQ(verifies().size(), 1u);
    return *code;
  }
};

TEST_F(SignInThroughTestHostTest, ADeepLinkSignsInOnceWithTheSessionOutOfTheDatabase) {
  ASSERT_TRUE(peer);
  // The window starts hidden, so its being visible after the sign-in is the link's doing.
  EXPECT_FALSE(settings_visible());
  sign_in_by_deep_link();
  for (const char* bad : {R"({"urls":"tovlane://auth/callback"})", R"({"urls":[1]})", R"({})", "[]"})
    EXPECT_EQ(client->Post("/fake/open", bad, "application/json")->status, 400) << bad;
}

class SignInWithTheKeyringTest : public SignInThroughTestHostTest {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp before a host is started, and the test body is not run.
    if (!tovlane::store::testing::secret_service_running())
      GTEST_SKIP() << "no Secret Service on the session bus; run under scripts/desktop-session --keyring";
    // Set before the base SetUp, which spawns the host with the flags that host_args() returns at
    // that moment.
    secret_service = true;
    SignInThroughTestHostTest::SetUp();
  }
};

TEST_F(SignInWithTheKeyringTest, TheSessionGoesToTheSecretServiceAndSigningOutRemovesIt) {
  ASSERT_TRUE(peer);
  sign_in_by_deep_link();
  // Opened for the same database path as the host's, so that it looks up the entry which that host
  // wrote.
  tovlane::store::SecretServiceCredentialStore keyring(dir / "data" / "tovlane.db");
  auto stored = keyring.read();
  ASSERT_TRUE(stored.ok());
  ASSERT_TRUE(stored->has_value());
  EXPECT_NE((*stored)->find("\"email\":\"a@example.org\""), std::string::npos);

  EXPECT_EQ(invoke_as("settings", "sign_out", nlohmann::json::object()), (nlohmann::json{{"ok", nullptr}}));
  // Read again after the sign-out: the read itself must succeed and find nothing, which is
  // different from a keyring that cannot be reached.
  stored = keyring.read();
  ASSERT_TRUE(stored.ok());
  EXPECT_FALSE(stored->has_value());
}

// --- two computers on one peer ---------------------------------------------------

// A test host signed in at the peer through the real sign-in commands.
class PeerHost {
 public:
  PeerHost(const fs::path& data_dir, tovlane::test_peer::Peer& peer)
      : peer_(peer),
        process_(data_dir, std::vector<std::string>{"--peer", peer.base(), "--ca-file", peer.ca_file().string()}),
        client_(process_.url()) {
    client_.set_read_timeout(30, 0);
    client_.set_default_headers({{"X-Test-Host-Token", process_.token()}});
  }
  bool ready() const { return process_.ready() == "READY"; }

  nlohmann::json invoke(const std::string& command, const nlohmann::json& args) {
    auto res = client_.Post("/invoke", nlohmann::json{{"window", "settings"}, {"command", command}, {"args", args}}.dump(),
                            "application/json");
    if (!res || res->status != 200) return nullptr;
    return nlohmann::json::parse(res->body);
  }
  // Asks for a link and signs in with its code; then waits for the sync
  // that the sign-in woke, so that later changes can only come by a poke.
  bool sign_in(const std::string& email) {
    // Works on a host that is already signed in as well, which is how the tests switch accounts.
    // Any step that does not answer {"ok":null} gives false.
    if (invoke("request_sign_in_link", {{"email", email}}) != nlohmann::json{{"ok", nullptr}}) return false;
    std::optional<std::string> code = peer_.identity().code_for(email);
    if (!code || invoke("sign_in_with_code", {{"code", *code}}) != nlohmann::json{{"ok", nullptr}}) return false;
    // The address is checked together with "lastSynced", so the view of the account before a
    // switch does not pass for the new one.
    return until(std::chrono::seconds(20), [&] {
      nlohmann::json view = invoke("account", nlohmann::json::object())["ok"];
      return view.is_object() && view["email"] == email && view["lastSynced"].is_string();
    });
  }
  bool shows(const std::string& title) {
    nlohmann::json snapshot = invoke("snapshot", nlohmann::json::object())["ok"];
    // A failed call gives no object and counts as not shown, so a polling caller simply tries
    // again.
    if (!snapshot.is_object()) return false;
    for (const nlohmann::json& item : snapshot["items"])
      if (item["title"] == title) return true;
    return false;
  }
  template <class F>
  static bool until(std::chrono::milliseconds timeout, F done) {
    // The condition is tried at least once, even with a timeout of zero, and again every 50 ms
    // after that.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

 private:
  tovlane::test_peer::Peer& peer_;
  TestHostProcess process_;
  httplib::Client client_;
};

// Each computer's event stream listens for the account it is signed in to
// now: after the first switches to the second's account, and back, an edit
// on the second reaches it within 15 s (its sync loop alone would take 300).
TEST(TwoTestHostsOnOnePeer, AnEditReachesAComputerThatSwitchedAccountsAndBack) {
  auto started = tovlane::test_peer::Peer::start();
  ASSERT_TRUE(started) << started.error();
  tovlane::test_peer::Peer& peer = **started;
  const fs::path dir = fs::temp_directory_path() / ("tovlane-two-hosts-" + std::to_string(getpid()));
  fs::remove_all(dir);
  {
    PeerHost first(dir / "first", peer);
    // Declared after the first host and so destroyed before it. This order matters: the second
    // process inherits the write end of the first one's standard input, and the first sees end of
    // input only once the second is gone.
    PeerHost second(dir / "second", peer);
    ASSERT_TRUE(first.ready() && second.ready());
    ASSERT_TRUE(first.sign_in("ann@example.org"));
    ASSERT_TRUE(second.sign_in("bob@example.org"));
    // Both listen before the first switches.
    const std::string ann = peer.identity().account_for_email("ann@example.org").value_or("");
    const std::string bob = peer.identity().account_for_email("bob@example.org").value_or("");
    ASSERT_TRUE(peer.streams().wait_for_open(ann, 1, std::chrono::seconds(20)));
    ASSERT_TRUE(peer.streams().wait_for_open(bob, 1, std::chrono::seconds(20)));

    ASSERT_TRUE(first.sign_in("bob@example.org"));
    // Added only after the first host's sign-in has finished its sync, so the item can reach it in
    // time only through the stream.
    ASSERT_EQ(second.invoke("add_item", {{"title", "From the second, for Bob"}}).count("ok"), 1u);
    EXPECT_TRUE(PeerHost::until(std::chrono::seconds(15), [&] { return first.shows("From the second, for Bob"); }))
        << "the first computer still listened for Ann";

    // The second host moves back first, then the first one. The edit waits until both are on the
    // same account and the first has synced.
    ASSERT_TRUE(second.sign_in("ann@example.org"));
    ASSERT_TRUE(first.sign_in("ann@example.org"));
    ASSERT_EQ(second.invoke("add_item", {{"title", "From the second, for Ann"}}).count("ok"), 1u);
    EXPECT_TRUE(PeerHost::until(std::chrono::seconds(15), [&] { return first.shows("From the second, for Ann"); }))
        << "the first computer still listened for Bob";
  }
  // The peer stops after the block above has ended both hosts, so neither loses it while running.
  peer.stop();
  fs::remove_all(dir);
}

// Access tokens that live 60 s are due for refresh as soon as they arrive.
// At rest, a signed-in computer still refreshes only when its stream or a
// sync needs a token, and keeps the one stream it opened: a refresh of the
// same account's tokens neither ends the stream nor starts another sync.
TEST(TestHostAtRestOnPeer, ShortLivedTokensMakeAFewRefreshesAndKeepOneStream) {
  auto started = tovlane::test_peer::Peer::start();
  ASSERT_TRUE(started) << started.error();
  tovlane::test_peer::Peer& peer = **started;
  // Set before the sign-in, so that the very first tokens already have the short life.
  peer.identity().set_expires_in(60);
  const fs::path dir = fs::temp_directory_path() / ("tovlane-host-at-rest-" + std::to_string(getpid()));
  fs::remove_all(dir);
  std::size_t refreshes = 0;
  std::size_t streams = 0;
  {
    PeerHost host(dir / "data", peer);
    ASSERT_TRUE(host.ready());
    ASSERT_TRUE(host.sign_in("ann@example.org"));
    const std::string ann = peer.identity().account_for_email("ann@example.org").value_or("");
    ASSERT_TRUE(peer.streams().wait_for_open(ann, 1, std::chrono::seconds(20)));
    // Clears the sign-in and the opening of the stream from the log, so the counts below cover
    // only the ten seconds at rest. That is why the expected number of stream requests is zero and
    // not one.
    peer.log().clear();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    refreshes = peer.log().matching("POST", "/auth/refresh").size();
    streams = peer.log().matching("GET", "/sync/stream").size();
    // Zero new requests alone would also fit a stream that had closed, so the open connection
    // itself is counted.
    EXPECT_EQ(peer.streams().open_count(ann), 1u);
  }
  peer.stop();
  fs::remove_all(dir);
  ::testing::Test::RecordProperty("refreshes", static_cast<int>(refreshes));
  ::testing::Test::RecordProperty("streams", static_cast<int>(streams));
  EXPECT_LE(refreshes, 2u) << "refreshes in 10 s at rest (stream connections: " << streams << ")";
  EXPECT_EQ(streams, 0u) << "stream connections in 10 s at rest (refreshes: " << refreshes << ")";
}

}  // namespace
