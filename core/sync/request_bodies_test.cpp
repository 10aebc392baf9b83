/*
 * Compares push_request's body with the commands' own serialised text, and checks the size
 * estimate it reserves by. Both tests draw on mixed_commands, so a kind of command added there is
 * covered by each.
 */
#include "core/sync/request_bodies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/sorted_object.h"

namespace tovlane::sync {
namespace {

// Dereferences the parse result unchecked, so `text` must be a valid UUID.
Uuid id(const char* text) { return *Uuid::parse(text); }

const Uuid kItem = id("a0000000-0000-4000-8000-00000000000a");
const Uuid kContext = id("b0000000-0000-4000-8000-00000000000b");

// Commands of every kind of target, with nesting, numbers, booleans, nulls
// and strings that need escapes.
std::vector<model::WireCommand> mixed_commands() {
  using model::CommandTarget;
  // Only the first command's title holds characters that need escapes, which the size test below
  // relies on. Its 3,000-character string makes one object far larger than the others.
  return {
      {id("c0000000-0000-4000-8000-000000000001"), CommandTarget::item(kItem),
       model::AddItem{"Pay \"rent\"\n\x01", std::nullopt, std::string(3000, 'z'), kContext}},
      {id("c0000000-0000-4000-8000-000000000002"), CommandTarget::context(kContext),
       model::ScheduleContext{{{{1, 5}, "09:00", "17:30"}, {{}, "08:00", "09:00"}}}},
      {id("c0000000-0000-4000-8000-000000000003"), CommandTarget::preferences(), model::ChangeNudgeInterval{25}},
      {id("c0000000-0000-4000-8000-000000000004"), CommandTarget::item(kItem), model::CompleteAction{kContext}},
  };
}

TEST(PushRequest, IsEachCommandsWireTextInOrderInsideTheEnvelope) {
  const std::vector<model::WireCommand> commands = mixed_commands();
  std::string expected = R"({"commands":[)";
  for (const model::WireCommand& command : commands) {
    auto text = command.serialize();
    ASSERT_TRUE(text.ok());
    // Finds the first command by address, which works only because the loop takes references into
    // the vector.
    if (&command != &commands.front()) expected += ',';
    expected += *text;
  }
  expected += "]}";
  auto body = push_request(commands);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, expected);
  // No commands must still give a complete envelope with an empty array.
  auto empty = push_request({});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, R"({"commands":[]})");
}

// The room reserved for a body: exact without escapes, short by the escapes.
TEST(PushRequest, CompactSizeIsTheWrittenLengthLessTheEscapes) {
  for (const model::WireCommand& command : mixed_commands()) {
    auto value = command.to_value();
    ASSERT_TRUE(value.ok());
    const std::string text = model::to_text(*value);
    // Two quotes and a newline each grow from one byte to two, and the control character from one
    // to six: 2 + 1 + 5 = 8 bytes more than compact_size counts.
    const std::size_t escapes = command.change.index() == 0 ? 2 + 1 + 5 : 0;  // \" \" \n \u0001
    EXPECT_EQ(model::compact_size(*value) + escapes, text.size()) << text;
  }
}

}  // namespace
}  // namespace tovlane::sync
