/*
 * Runs commands through a CommandTable and an in-memory app, and checks what the reply's sink
 * received and how often. make_call ties a call to an Answer that its sink fills in. A main
 * command can be checked right after invoke, while an async one needs drain_until to wait for the
 * worker.
 */
#include "desktop/framework/command_table.h"

#include <gtest/gtest.h>

#include <thread>

#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

struct Answer {
  bool given = false;
  bool ok = false;
  std::string json;
  int count = 0;
  std::thread::id thread;
};

// `answer` is captured by reference and must outlive each copy of the reply. args_text stays
// empty, so `args` carries the arguments.
Call make_call(std::string name, Answer& answer, nlohmann::json args = nlohmann::json::object()) {
  return Call{std::move(name), std::move(args), "main", Reply([&answer](bool ok, std::string json) {
                answer.given = true;
                answer.ok = ok;
                answer.json = std::move(json);
                answer.count++;
                answer.thread = std::this_thread::get_id();
              })};
}

class CommandTableTest : public ::testing::Test {
 protected:
  testing::MemoryApp memory;
  CommandTable table;
};

TEST_F(CommandTableTest, MainCommandAnswersBeforeInvokeReturns) {
  table.add("echo", Runs::main, [](App&, const Call& call) -> CommandResult { return JsonText::of(call.args); });
  Answer answer;
  Call call = make_call("echo", answer, {{"a", 1}});
  EXPECT_TRUE(table.invoke(memory.app, call));
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, R"({"a":1})");
}

TEST_F(CommandTableTest, AsyncCommandRunsOnAWorkerAndAnswersOnce) {
  std::thread::id ran_on;
  table.add("slow", Runs::async, [&](App&, const Call&) -> CommandResult {
    ran_on = std::this_thread::get_id();
    return fail(std::string("It did not work."));
  });
  Answer answer;
  Call call = make_call("slow", answer);
  EXPECT_TRUE(table.invoke(memory.app, call));
  call = make_call("other", answer);  // drop our copy of the first reply
  // invoke may return before the body has run, so the answer has to be waited for.
  ASSERT_TRUE(memory.drain_until([&] { return answer.given; }));
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, R"("It did not work.")");
  EXPECT_EQ(answer.count, 1);
}

TEST_F(CommandTableTest, NamesMatchExactly) {
  table.add("snapshot", Runs::main, [](App&, const Call&) -> CommandResult { return JsonText::null(); });
  // These differ from `snapshot` by case, a space or missing letters, so case folding, trimming or
  // prefix matching would be caught.
  for (const char* name : {"Snapshot", "snapshot ", " snapshot", "snap"}) {
    Answer answer;
    dispatch_call(memory.app, [&](App& app, Call& call) { return table.invoke(app, call); },
                  make_call(name, answer));
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.json, nlohmann::json(unknown_command_text(name)).dump()) << name;
  }
}

TEST(Reply, AnswersOnceAndRejectsWhenDroppedUnanswered) {
  Answer answer;
  {
    Reply reply([&](bool ok, std::string json) {
      answer.ok = ok;
      answer.json = json;
      answer.count++;
    });
    reply.resolve(1);
    reply.reject("late");
  }
  // Checked after the block, so the count covers both the late reject and the end of the last
  // copy; neither adds an answer.
  EXPECT_EQ(answer.count, 1);
  EXPECT_TRUE(answer.ok);

  // The Reply below dies unanswered at the end of its block, so State's destructor calls the sink
  // with false.
  Answer dropped;
  { Reply reply([&](bool ok, std::string json) { dropped = {true, ok, json, 1, {}}; }); }
  EXPECT_TRUE(dropped.given);
  EXPECT_FALSE(dropped.ok);
}

}  // namespace
}  // namespace tovlane::desktop
