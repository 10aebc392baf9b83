/*
 * Sends raw message texts through Bridge::receive and checks the answer, the calls that reached
 * the handler and the events emitted. The fixture's stub handler records each call and knows one
 * command, `known`, which echoes its argument text; the app behind it is an in-memory one. The
 * answers arrive before receive returns, so the tests need no waiting.
 */
#include "desktop/framework/bridge.h"

#include <gtest/gtest.h>

#include "desktop/framework/json_text.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

struct Answer {
  int count = 0;
  bool ok = false;
  std::string json;
};

class BridgeTest : public ::testing::Test {
 protected:
  // The lambda uses calls and args_texts, and the bridge refers to memory.app, so `bridge` is
  // declared last: members are built in declaration order and destroyed in reverse.
  BridgeTest()
      : bridge(memory.app, [this](App&, Call& call) {
          calls.push_back(call.name + "@" + call.window + ":" + call.args_text);
          args_texts.push_back(call.args_text);
          // Returning false without answering leaves the rejection to dispatch_call.
          if (call.name != "known") return false;
          call.reply.resolve(JsonText::verbatim(call.args_text));
          return true;
        }) {}

  Answer send(std::string_view url, std::string_view text) {
    Answer answer;
    // The sink writes to a local by reference, which holds only while no copy of the Reply
    // outlives this function.
    bridge.receive("settings", url, text, Reply([&](bool ok, std::string json) {
                     answer.count++;
                     answer.ok = ok;
                     answer.json = json;
                   }));
    return answer;
  }

  testing::MemoryApp memory;
  std::vector<std::string> calls;
  std::vector<std::string> args_texts;
  Bridge bridge;
};

constexpr const char* kOwnPage = "tovlane-app://localhost/settings.html";

TEST_F(BridgeTest, HandsCallsFromOurPagesToTheHandler) {
  Answer answer = send(kOwnPage, R"({"kind":"invoke","name":"known","args":{"x":"é"}})");
  EXPECT_EQ(answer.count, 1);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, R"({"x":"é"})");
  EXPECT_EQ(calls, std::vector<std::string>{R"(known@settings:{"x":"é"})"});
}

TEST_F(BridgeTest, PassesTheArgumentsTextAsSentSoARepeatedKeyIsSeen) {
  send(kOwnPage, R"({"kind":"invoke","name":"known","args":{"pinned":true, "pinned":false}})");
  send(kOwnPage, R"({"kind":"invoke","name":"known","args":{}})");
  send(kOwnPage, R"({"kind":"invoke","name":"known"})");
  send(kOwnPage, R"({"kind":"invoke","name":"known","args":null})");
  // The first text keeps its space and both `pinned` members; empty, absent and null arguments all
  // become `{}`.
  EXPECT_EQ(args_texts, (std::vector<std::string>{R"({"pinned":true, "pinned":false})", "{}", "{}", "{}"}));
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(BridgeTest, ADeepValueUnderAKeyIsPassedOnUnparsed) {
  // This is far deeper than the strict reader allows, which gives up at the 129th bracket in the
  // cases below, so success means that the value was not parsed.
  const std::string args = R"({"nudgeMinutes":45,"extra":)" + nested(100'000) + "}";
  Answer answer = send(kOwnPage, R"({"kind":"invoke","name":"known","args":)" + args + "}");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(args_texts, std::vector<std::string>{args});
}

TEST_F(BridgeTest, AnUnreadableMessageIsRefusedWithItsReason) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // Columns count from the start of the text being read. In the second case 44 characters come
  // before the 30,000 brackets, so the `}` found where a value is due is at 30045; in the third,
  // `x` is character 44. In the last two a single member is parsed, so column 129 is the 129th
  // bracket of that member, not a place in the message.
  const std::vector<Case> cases = {
      {R"({"kind":"invoke","name":"known","args":)" + nested(30'000) + "}", "malformed call: arguments must be an object"},
      {R"({"kind":"invoke","name":"known","args":{"a":)" + std::string(30'000, '[') + "}}",
       "malformed call: expected value at line 1 column 30045"},
      {R"({"kind":"invoke","name":"known","args":{}} x)", "malformed call: trailing characters at line 1 column 44"},
      {R"({"kind":"emit","name":"item-completed","payload":)" + nested(200) + "}",
       "malformed call: recursion limit exceeded at line 1 column 129"},
      {R"({"kind":)" + nested(200) + R"(,"name":"known"})", "malformed call: recursion limit exceeded at line 1 column 129"},
  };
  for (const Case& c : cases) {
    Answer answer = send(kOwnPage, c.text);
    EXPECT_FALSE(answer.ok) << c.reason;
    EXPECT_EQ(answer.json, nlohmann::json(c.reason).dump());
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(memory.events.events().empty());
}

TEST_F(BridgeTest, UnknownCommandsAreRejectedWithTheFrameworksText) {
  Answer answer = send(kOwnPage, R"({"kind":"invoke","name":"nope"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, R"("command nope not found")");
}

TEST_F(BridgeTest, RefusesCallsFromOtherOrigins) {
  // Two of these begin like our own address: `localhost.evil` is another host, and in
  // `localhost@evil` the part before the @ is user information and the host is `evil`. A plain
  // prefix comparison would accept both.
  for (const char* url : {"https://example.com/", "tovlane-app://localhost.evil/x", "about:blank", "",
                          "tovlane-app://localhost@evil/x", "file:///tmp/index.html"}) {
    Answer answer = send(url, R"({"kind":"invoke","name":"known","args":{}})");
    EXPECT_FALSE(answer.ok) << url;
    EXPECT_EQ(answer.json, nlohmann::json(std::string(kRefusedCaller)).dump()) << url;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(BridgeTest, RejectsMalformedMessages) {
  for (const char* text : {"", "[]", "{}", R"({"kind":"invoke"})", R"({"kind":"invoke","name":1})",
                           R"({"kind":"invoke","name":"known","args":[1]})", R"({"kind":"other","name":"x"})"}) {
    Answer answer = send(kOwnPage, text);
    // A refusal must also answer exactly once, so that the page's promise settles.
    EXPECT_EQ(answer.count, 1) << text;
    EXPECT_FALSE(answer.ok) << text;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(BridgeTest, RelaysTheOnePageEventToEveryPage) {
  Answer answer = send(kOwnPage, R"({"kind":"emit","name":"item-completed","payload":{"id":"a","title":"T"}})");
  EXPECT_TRUE(answer.ok);
  ASSERT_EQ(memory.events.events().size(), 1u);
  EXPECT_EQ(memory.events.events()[0].name, "item-completed");
  EXPECT_EQ(memory.events.events()[0].payload_json, R"({"id":"a","title":"T"})");
}

TEST_F(BridgeTest, PagesCannotSendHostEvents) {
  // The message is well formed, so it is the event's name that gets it refused.
  Answer answer = send(kOwnPage, R"({"kind":"emit","name":"items-changed","payload":null})");
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(memory.events.events().empty());
}

TEST_F(BridgeTest, ADragRequestMovesTheCallersOwnWindowOnlyFromOurPages) {
  WindowSpec settings;
  settings.label = "settings";
  // The window must exist first, or the zero moves below would prove nothing about the origin
  // check.
  ASSERT_TRUE(memory.windows.create_window(settings).ok());
  Answer foreign = send("https://example.com/", R"({"kind":"drag","name":"startDragging"})");
  EXPECT_FALSE(foreign.ok);
  EXPECT_EQ(memory.windows.window("settings")->user_moves, 0);
  Answer own = send(kOwnPage, R"({"kind":"drag","name":"startDragging"})");
  EXPECT_TRUE(own.ok);
  EXPECT_EQ(own.json, "null");
  EXPECT_EQ(memory.windows.window("settings")->user_moves, 1);
  EXPECT_TRUE(calls.empty()) << "no command is involved";
  ASSERT_TRUE(memory.windows.close("settings").ok());
  // The same request now fails in start_user_move, whose error text becomes the rejection.
  EXPECT_EQ(send(kOwnPage, R"({"kind":"drag","name":"startDragging"})").json, R"("window not found: settings")");
}

}  // namespace
}  // namespace tovlane::desktop
