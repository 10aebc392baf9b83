// The page bridge in real WebKitGTK web views showing the embedded pages.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <fcntl.h>
#include <signal.h>
#include <sstream>
#include <unistd.h>

#include "desktop/app/config.h"
#include "desktop/framework/bridge.h"
#include "desktop/framework/command_table.h"
#include "desktop/framework/gtk/glib_main_thread.h"
#include "desktop/framework/gtk/gtk_window_system.h"
#include "desktop/framework/gtk/web_view_host.h"
#include "desktop/tests/gtk_test_support.h"
#include "desktop/window/settings_window.h"

// Last: the X11 headers define macros that clash with GoogleTest.
#include <gdk/gdkx.h>

namespace tovlane::desktop {
namespace {

using testing::run_script;
using testing::spin_for;
using testing::spin_until;
using testing::wait_for_bridge;

// Holds what breaks naive quoting: double quotes, a backslash, a closing script tag, accented and
// Japanese letters, and an emoji outside the 16-bit range. A payload that comes back equal to it
// was escaped properly at each step between C++ and the page.
const char* const kTrickyTitle = "He said \"hi\" \\ </script><script>alert(1)</script> — ünïcødé 日本 🎉";
const char* const kRejection = "Tovlane could not do \"that\": \\ </script> — ü";
// Shared by the command that emits and the test that counts, so the two can't drift apart.
constexpr int kBurst = 25;
// The order matters: tests pair views[i] with kPages[i], and one emits from views[2], which has to
// be the wheel page.
const std::vector<std::string> kPages = {"index.html", "settings.html", "wheel.html"};

// Builds both the emitted events and the expected ones. The number n differs in each, so a lost,
// repeated or reordered event shows up when the arrays are compared.
nlohmann::json burst_payload(int n) { return {{"n", n}, {"title", kTrickyTitle}}; }

// Starts the app with the embedded pages and registers a few small commands for the page scripts
// to call. Derived fixtures change the host's options by overriding the two virtual functions
// below, which SetUp reads.
class WebKitBridge : public testing::GtkAppTest {
 protected:
  void SetUp() override {
    // The options come from virtual functions; SetUp runs after the fixture is fully constructed,
    // so a derived fixture's overrides take effect here. If start_app fails fatally, SetUp stops
    // before it registers commands.
    ASSERT_NO_FATAL_FAILURE(start_app(
        WebViewHost::Options{embedded_pages(), kSecurityPolicy,
                             [this](const std::string& url) { opened_outside.push_back(url); },
                             refuse_foreign_navigation(), load_patience()},
        process_environment()));
    // Replies with the arguments as parsed JSON plus the label of the calling window, so a test
    // can check the round trip and which window the call was credited to. The counter shows
    // whether the command was reached at all.
    commands.add("echo", Runs::main, [this](App&, const Call& call) -> CommandResult {
      ++echo_calls;
      return JsonText::of(nlohmann::json{{"args", nlohmann::json::parse(call.args_text)}, {"window", call.window}});
    });
    commands.add("fail", Runs::async, [](App&, const Call&) -> CommandResult { return fail(std::string(kRejection)); });
    // Emits the whole burst before it returns its own reply, with n running from 0 to 24.
    commands.add("emit_burst", Runs::async, [](App& app, const Call&) -> CommandResult {
      for (int n = 0; n < kBurst; ++n) app.events().emit("test-event", burst_payload(n));
      return JsonText::of(true);
    });
    commands.add("open_settings", Runs::main, open_settings);
  }

  virtual bool refuse_foreign_navigation() const { return true; }
  virtual std::chrono::milliseconds load_patience() const { return WebViewHost::Options{}.load_patience; }

  // The page's file name doubles as the window label, so host->view(page) finds the view and echo
  // reports the same string as its window. It returns only after waiting for the bridge, because
  // scripts that use window.__TOVLANE__ need it in place.
  WebKitWebView* open_page(const std::string& page, bool visible = false) {
    WindowSpec spec;
    spec.label = page;
    spec.page = page;
    spec.title = page;
    spec.visible = visible;
    spec.inner_size = {400, 300};
    EXPECT_TRUE(windows->create_window(spec).ok());
    WebKitWebView* view = host->view(page);
    EXPECT_TRUE(wait_for_bridge(view)) << page;
    return view;
  }

  std::atomic<int> echo_calls{0};
  std::vector<std::string> opened_outside;
};

// A process's stat line; empty once the process has gone (reading a gone
// process's file fails, and the stream would throw).
std::string stat_of(const std::filesystem::path& process) {
  // Plain descriptor calls report a vanished process as a negative result instead of throwing.
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  const int file = ::open((process / "stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  // One read is enough: the name, state and parent that the caller needs stand at the start of the
  // line.
  char buffer[1024];
  const ssize_t got = ::read(file, buffer, sizeof buffer);
  ::close(file);
  // The process can also go between open and read; read then gives -1 or 0, and the result is
  // empty as well.
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

// The processes under this one (the web engine's helpers), by id, with their names.
std::map<int, std::string> descendants() {
  std::map<int, int> parent_of;
  std::map<int, std::string> name_of;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    // Only all-digit entries are processes; the others would make std::stoi throw.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string text = stat_of(entry.path());
    // The name may itself hold spaces or parentheses, so it runs from the first '(' to the last
    // ')'. In "42 (a (b) c) S 7" the name is "a (b) c".
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // Skips the ')' and the space after it. For "42 (cat) S 7" the stream starts at "S 7", giving
    // state S and parent 7.
    std::istringstream rest(text.substr(close + 2));
    char state;
    rest >> state >> parent_of[std::stoi(pid)];
    name_of[std::stoi(pid)] = text.substr(open + 1, close - open - 1);
  }
  std::set<int> tree{static_cast<int>(getpid())};
  // Passes repeat until one adds nothing, because the map is ordered by id and a child may have a
  // lower id than its parent. With this process 100, child 300 and grandchild 200, the first pass
  // skips 200 and adds 300, the second adds 200, and the third ends the loop.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parent_of) grew |= tree.count(parent) > 0 && tree.insert(pid).second;
  }
  tree.erase(static_cast<int>(getpid()));
  std::map<int, std::string> found;
  for (int pid : tree) found[pid] = name_of[pid];
  return found;
}

// The web processes under this one (their names are cut to 15 letters).
std::set<int> web_processes() {
  std::set<int> pids;
  for (const auto& [pid, name] : descendants())
    if (name == "WebKitWebProces") pids.insert(pid);
  return pids;
}

TEST_F(WebKitBridge, TheThreePagesShareOneWebProcess) {
  // The windows stay open together, so the count below covers all three pages at once.
  for (const std::string& page : kPages) open_page(page);
  EXPECT_EQ(web_processes().size(), 1u);
  // Each page still answers as its own window.
  for (const std::string& page : kPages) {
    nlohmann::json reply = run_script(host->view(page), R"(return await window.__TOVLANE__.invoke("echo", {});)");
    EXPECT_EQ(reply["window"], page);
  }
}

TEST_F(WebKitBridge, ACallResolvesWithItsJsonReplyOnEveryPage) {
  for (const std::string& page : kPages) {
    WebKitWebView* view = open_page(page);
    nlohmann::json reply =
        run_script(view, R"(return await window.__TOVLANE__.invoke("echo", {a: [1, "é", null], t: "</script>"});)");
    EXPECT_EQ(reply, (nlohmann::json{{"args", {{"a", {1, "é", nullptr}}, {"t", "</script>"}}}, {"window", page}}))
        << page;
  }
}

TEST_F(WebKitBridge, ARejectionArrivesAsTheExactPlainString) {
  WebKitWebView* view = open_page("settings.html");
  const char* probe = R"(
    try { await window.__TOVLANE__.invoke(NAME, {}); return "resolved"; }
    catch (e) { return {type: typeof e, value: e}; })";
  auto rejection = [&](const std::string& name) {
    std::string body = probe;
    // The name goes in as a JSON string, quotes included, so fail becomes invoke("fail", {}). Each
    // call edits its own copy of the probe.
    body.replace(body.find("NAME"), 4, nlohmann::json(name).dump());
    return run_script(view, body);
  };
  // The type is checked too, since an Error object carrying the same text would not be the plain
  // string that pages expect.
  EXPECT_EQ(rejection("fail"), (nlohmann::json{{"type", "string"}, {"value", kRejection}}));
  EXPECT_EQ(rejection("no_such_command"),
            (nlohmann::json{{"type", "string"}, {"value", "command no_such_command not found"}}));
}

TEST_F(WebKitBridge, EventsFromAWorkerReachEveryPageInOrderWithTheirPayloads) {
  std::vector<WebKitWebView*> views;
  for (const std::string& page : kPages) {
    views.push_back(open_page(page));
    // Each page must be listening before the burst starts, or it would miss the first events.
    ASSERT_EQ(run_script(views.back(), R"(
      window.__got = [];
      await window.__TOVLANE__.listen("test-event", (e) => window.__got.push(e.payload));
      return true;)"),
              true);
  }
  // The command's reply may overtake the events on their way to the pages, so the loop below polls
  // each page instead of reading once.
  ASSERT_EQ(run_script(views[0], R"(return await window.__TOVLANE__.invoke("emit_burst", {});)"), true);

  nlohmann::json expected = nlohmann::json::array();
  for (int n = 0; n < kBurst; ++n) expected.push_back(burst_payload(n));
  for (size_t i = 0; i < views.size(); ++i) {
    nlohmann::json got;
    EXPECT_TRUE(spin_until([&] {
      got = run_script(views[i], "return window.__got;");
      // Waits for at least the full count; an extra event already received still fails the exact
      // comparison.
      return got.size() >= static_cast<size_t>(kBurst);
    })) << kPages[i];
    EXPECT_EQ(got, expected) << kPages[i];
  }
}

TEST_F(WebKitBridge, TheWheelsItemCompletedReachesEveryPage) {
  std::vector<WebKitWebView*> views;
  for (const std::string& page : kPages) {
    views.push_back(open_page(page));
    run_script(views.back(), R"(
      window.__done = [];
      await window.__TOVLANE__.listen("item-completed", (e) => window.__done.push(e.payload));
      return true;)");
  }
  nlohmann::json payload = {{"id", "5f0c7e1e-0d7a-4e6b-9b59-2f8f2c1d3a10"}, {"title", kTrickyTitle}};
  // JSON text is also a valid JavaScript expression, so the payload is placed directly in the
  // script as the argument.
  std::string emit = "await window.__TOVLANE__.emit(\"item-completed\", " + payload.dump() + "); return true;";
  ASSERT_EQ(run_script(views[2], emit), true);
  for (size_t i = 0; i < views.size(); ++i) {
    nlohmann::json got;
    EXPECT_TRUE(spin_until([&] {
      got = run_script(views[i], "return window.__done;");
      return !got.empty();
    })) << kPages[i];
    // The page that emitted is among those checked, so it must receive its own event.
    EXPECT_EQ(got, nlohmann::json::array({payload})) << kPages[i];
  }
}

TEST_F(WebKitBridge, EveryPageRunsUnderTheExactPolicyThatBlocksOtherOrigins) {
  for (const std::string& page : kPages) {
    WebKitWebView* view = open_page(page);
    // The listener is added before the fetch so that it can't miss the event. A failed fetch alone
    // would prove little, as it also fails when nothing listens on that port; the violation event
    // shows that the policy did the blocking.
    nlohmann::json outcome = run_script(view, R"(
      const violation = new Promise((resolve) => document.addEventListener("securitypolicyviolation",
          (e) => resolve({policy: e.originalPolicy, directive: e.effectiveDirective}), {once: true}));
      let blocked = false;
      try { await fetch("http://127.0.0.1:9/probe"); } catch (e) { blocked = true; }
      return {blocked, ...(await violation)};)");
    EXPECT_EQ(outcome, (nlohmann::json{{"blocked", true}, {"policy", kSecurityPolicy}, {"directive", "connect-src"}}))
        << page;
  }
}

TEST_F(WebKitBridge, NavigationElsewhereIsRefused) {
  WebKitWebView* view = open_page("index.html");
  run_script(view, R"(window.location.href = "https://example.com/"; return true;)");
  // A navigation that doesn't happen gives no signal to wait for, so the loop runs for half a
  // second in which it could have begun.
  spin_for(std::chrono::milliseconds(500));
  EXPECT_STREQ(webkit_web_view_get_uri(view), "tovlane-app://localhost/index.html");
  EXPECT_EQ(run_script(view, "return typeof window.__TOVLANE__;"), "object");
}

// Lets the view leave the embedded pages, so that the bridge's own check of the caller is put to
// the test and not the navigation rule.
class ForeignPageBridge : public WebKitBridge {
 protected:
  bool refuse_foreign_navigation() const override { return false; }
};

TEST_F(ForeignPageBridge, ACallFromAViewOnAnotherOriginIsRefused) {
  WebKitWebView* view = open_page("index.html");
  // The HTML is supplied here and the address only sets the page's origin, so no network is
  // needed.
  webkit_web_view_load_html(view, "<!doctype html><title>elsewhere</title><p>elsewhere</p>",
                            "https://elsewhere.invalid/");
  // Both conditions are needed: the old page isn't loading either, so only the changed address
  // shows that the new one has taken its place.
  ASSERT_TRUE(spin_until([&] {
    const char* uri = webkit_web_view_get_uri(view);
    return !webkit_web_view_is_loading(view) && uri != nullptr && std::string(uri) == "https://elsewhere.invalid/";
  }));
  EXPECT_EQ(run_script(view, "return typeof window.__TOVLANE__;"), "undefined");
  // The foreign page has no window.__TOVLANE__, so the script posts the raw message itself, with
  // an echo call that would succeed from an embedded page.
  nlohmann::json answer = run_script(view, R"(
    const text = await window.webkit.messageHandlers.tovlane.postMessage(
        JSON.stringify({kind: "invoke", name: "echo", args: {}}));
    return JSON.parse(text);)");
  EXPECT_EQ(answer, (nlohmann::json{{"ok", false}, {"error", kRefusedCaller}}));
  // The refusal came before the command ran, not merely in place of its reply.
  EXPECT_EQ(echo_calls.load(), 0);
}

TEST_F(WebKitBridge, OpenSettingsGivesOneWindowAndANewOneAfterItIsClosed) {
  WebKitWebView* panel = open_page("index.html");
  const char* open = R"(return await window.__TOVLANE__.invoke("open_settings", {});)";
  ASSERT_EQ(run_script(panel, open), nullptr);
  ASSERT_TRUE(wait_for_bridge(host->view("settings")));
  // Kept to compare with the window found after the second call, which must be this same one.
  GtkWindow* settings = host->window("settings");
  EXPECT_STREQ(gtk_window_get_title(settings), "Tovlane settings");

  // A picture of what the user sees, kept as a test artefact.
  spin_for(std::chrono::milliseconds(700));
  std::filesystem::create_directories(TOVLANE_ARTEFACTS_DIR);
  std::string picture = std::string(TOVLANE_ARTEFACTS_DIR) + "/settings-window.png";
  std::string command = "import -window " + std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(settings)))) +
                        " " + picture;
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(picture));

  // Moves the window off its opening size, so that 560 by 720 at the end can only come from a
  // newly created window.
  ASSERT_TRUE(windows->set_size("settings", {500, 450}).ok());
  ASSERT_EQ(run_script(panel, open), nullptr);
  auto labels = host->labels();
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "settings"), 1);
  EXPECT_EQ(host->window("settings"), settings);

  ASSERT_TRUE(windows->close("settings").ok());
  spin_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(windows->has_window("settings"));
  ASSERT_EQ(run_script(panel, open), nullptr);
  ASSERT_TRUE(spin_until([&] {
    auto size = windows->inner_size("settings");
    return size.ok() && *size == PhysicalSize{560, 720};
  }));
}


// Every page shares the one web process: when it goes, each page loads again
// in a new one and answers as before.
TEST_F(WebKitBridge, PagesWhoseWebProcessDiedLoadAgain) {
  for (const std::string& page : kPages) open_page(page);
  const std::set<int> before = web_processes();
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(::kill(*before.begin(), SIGKILL), 0);
  // A count of one isn't enough, since the killed process may still be listed for a moment; the id
  // has to differ as well.
  ASSERT_TRUE(spin_until([&] {
    const std::set<int> now = web_processes();
    return now.size() == 1 && now != before;
  })) << "no new web process";
  // On a loaded machine the new process's load can stall as a first one's
  // can; the host then starts it once more after its patience, and then
  // waits twice as long: the pages get that round.
  const auto patience = std::chrono::seconds(15) + 3 * load_patience();
  for (const std::string& page : kPages) {
    ASSERT_TRUE(wait_for_bridge(host->view(page), patience)) << page;
    nlohmann::json reply = run_script(host->view(page), R"(return await window.__TOVLANE__.invoke("echo", {});)");
    EXPECT_EQ(reply["window"], page);
  }
}

// Shortens the patience so that the host gives up on the stalled load within seconds.
class StalledLoadBridge : public WebKitBridge {
 protected:
  std::chrono::milliseconds load_patience() const override { return std::chrono::seconds(3); }
};

// A page that goes to a web process that stopped answering (as one that
// vanished without WebKit noticing) ends that process, and every page loads
// again in a new one.
TEST_F(StalledLoadBridge, APageLoadingInAStalledProcessStartsItAgain) {
  open_page("index.html");
  const std::set<int> before = web_processes();
  ASSERT_EQ(before.size(), 1u);
  const int stalled = *before.begin();
  // A stopped process stays alive and listed but answers nothing, so unlike a killed one it gives
  // no exit to notice.
  ASSERT_EQ(::kill(stalled, SIGSTOP), 0);
  // The window is built by hand because the result of the wait must be held until the stopped
  // process has been dealt with.
  WindowSpec spec;
  spec.label = spec.page = spec.title = "wheel.html";
  spec.inner_size = {400, 300};
  ASSERT_TRUE(windows->create_window(spec).ok());
  // Stored and not asserted at once: a failed assertion would leave the test here, before the kill
  // below, with the stopped process still around.
  const bool loaded = wait_for_bridge(host->view("wheel.html"));
  ::kill(stalled, SIGKILL);  // whatever became of it
  ASSERT_TRUE(loaded) << "the page never loaded";
  EXPECT_EQ(web_processes().count(stalled), 0u);
  // The first page had finished loading before the stall, but it lived in the same process, so it
  // must answer from the new one too.
  for (const std::string page : {"index.html", "wheel.html"}) {
    ASSERT_TRUE(wait_for_bridge(host->view(page))) << page;
    nlohmann::json reply = run_script(host->view(page), R"(return await window.__TOVLANE__.invoke("echo", {});)");
    EXPECT_EQ(reply["window"], page);
  }
}

}  // namespace
}  // namespace tovlane::desktop
