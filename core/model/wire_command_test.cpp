/*
 * Checks the JSON text a WireCommand turns into, down to key order and exact bytes, and then how
 * CommandTarget pairs with changes and reads back from its stored form. wire_text serializes a
 * command with a fixed id, and its callers either compare the whole text or parse it again to look
 * at the keys. The last two tests use CommandTarget and target_kind directly, without any JSON.
 */
#include "core/model/wire_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/json_parser.h"

namespace tovlane::model {
namespace {

// Both helpers dereference the parse result unchecked, so they are for well-formed literals only.
Uuid id(const char* text) { return *Uuid::parse(text); }
Timestamp at(const char* text) { return *Timestamp::parse_rfc3339(text); }

const Uuid kCommand = id("c0000000-0000-4000-8000-00000000000c");
const Uuid kItem = id("a0000000-0000-4000-8000-00000000000a");
const Uuid kContext = id("b0000000-0000-4000-8000-00000000000b");

std::string wire_text(const CommandTarget& target, Change change) {
  // ASSERT_ macros work only in functions returning void, so a failure is recorded with EXPECT_
  // and the result is read only when it is ok.
  auto text = WireCommand{kCommand, target, std::move(change)}.serialize();
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : std::string();
}

std::vector<std::string> top_level_keys(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok());
  std::vector<std::string> keys;
  if (value.ok()) {
    // The keys are listed as members() gives them, without sorting, so the comparison tests the
    // order in the text as long as the parser keeps it.
    for (const json::Member& member : value->members()) keys.push_back(member.key);
  }
  return keys;
}

struct KeyOrderCase {
  CommandTarget target;
  Change change;
  std::vector<std::string> keys;
};

TEST(WireCommand, KeysStandInByteOrder) {
  // The keys of the command and its target fall in between those of the change: contextId goes
  // after colour because l (0x6C) comes before n (0x6E), and id goes before itemId because d comes
  // before t. Absent optional values keep their keys, so the empty SwitchContext still has
  // contextId and until.
  const KeyOrderCase cases[] = {
      {CommandTarget::item(kItem), AddItem{"t", std::nullopt, "U", std::nullopt},
       {"contextId", "description", "id", "itemId", "rank", "title", "type"}},
      {CommandTarget::item(kItem), CompleteItem{}, {"id", "itemId", "type"}},
      {CommandTarget::item(kItem), AddNote{kContext, "n", at("2025-03-01T09:00:00Z")},
       {"addedAt", "id", "itemId", "noteId", "text", "type"}},
      {CommandTarget::item(kItem), MoveAction{kContext, "k"}, {"actionId", "id", "itemId", "rank", "type"}},
      {CommandTarget::context(kContext), CreateContext{"Work", "blue"},
       {"colour", "contextId", "id", "name", "type"}},
      {CommandTarget::context(kContext), ScheduleContext{}, {"contextId", "id", "schedule", "type"}},
      {CommandTarget::preferences(), ChangeNudgeSound{true}, {"id", "sound", "type"}},
      {CommandTarget::preferences(), SwitchContext{}, {"contextId", "id", "type", "until"}},
      {CommandTarget::preferences(), ChangeNudgeInterval{15}, {"id", "nudgeMinutes", "type"}},
  };
  for (const KeyOrderCase& c : cases) {
    SCOPED_TRACE(tag(c.change));
    EXPECT_EQ(top_level_keys(wire_text(c.target, c.change)), c.keys);
  }
}

TEST(WireCommand, WritesTheWholeObjectByteForByte) {
  // The quotes in the title must be escaped, and the context that was not given is written as null
  // rather than left out.
  EXPECT_EQ(wire_text(CommandTarget::item(kItem), AddItem{"Pay \"rent\"", "by Friday", "U", std::nullopt}),
            R"({"contextId":null,"description":"by Friday","id":"c0000000-0000-4000-8000-00000000000c",)"
            R"("itemId":"a0000000-0000-4000-8000-00000000000a","rank":"U","title":"Pay \"rent\"","type":"addItem"})");
  // A preferences target adds no key: the nil id it is stored with never leaves.
  EXPECT_EQ(wire_text(CommandTarget::preferences(), SwitchContext{}),
            R"({"contextId":null,"id":"c0000000-0000-4000-8000-00000000000c","type":"switchContext","until":null})");
  EXPECT_EQ(wire_text(CommandTarget::preferences(), SwitchContext{kContext, at("2025-03-01T17:00:00.5Z")}),
            R"({"contextId":"b0000000-0000-4000-8000-00000000000b","id":"c0000000-0000-4000-8000-00000000000c",)"
            R"("type":"switchContext","until":"2025-03-01T17:00:00.500Z"})");
  // Zero is a value of its own here and must be written as 0, not as null.
  EXPECT_EQ(wire_text(CommandTarget::preferences(), ChangeDefaultContextNudge{0}),
            R"({"id":"c0000000-0000-4000-8000-00000000000c","nudgeMinutes":0,"type":"changeDefaultContextNudge"})");
}

TEST(WireCommand, ScheduleWindowsAreSortedOnTheWireButNotInTheStore) {
  // The window is given as days, start, end, but end comes before start in the text, since the
  // keys of nested objects are sorted too.
  const Change change = ScheduleContext{{{{1, 5}, "09:00", "17:30"}}};
  EXPECT_EQ(wire_text(CommandTarget::context(kContext), change),
            R"({"contextId":"b0000000-0000-4000-8000-00000000000b","id":"c0000000-0000-4000-8000-00000000000c",)"
            R"("schedule":[{"days":[1,5],"end":"17:30","start":"09:00"}],"type":"scheduleContext"})");
}

TEST(WireCommand, ContextTargetIsWrittenAsContextId) {
  auto value = json::parse(wire_text(CommandTarget::context(kContext), RenameContext{"Office"}));
  ASSERT_TRUE(value.ok());
  ASSERT_NE(value->find("contextId"), nullptr);
  EXPECT_EQ(value->find("contextId")->as_string(), kContext.to_string());
  EXPECT_EQ(value->find("itemId"), nullptr);
}

TEST(WireCommand, FromCopiesIdTargetAndChangeOnly) {
  // The 42 and the time are the two parts of the pending command that must not travel; neither
  // shows up in the text below.
  const PendingCommand pending{kCommand, CommandTarget::item(kItem), RetitleItem{"New title"}, 42,
                               at("2025-03-01T09:00:00.123456789Z")};
  const PendingCommand before = pending;
  const WireCommand wire = WireCommand::from(pending);
  EXPECT_EQ(wire.id, kCommand);
  EXPECT_EQ(wire.target, CommandTarget::item(kItem));
  EXPECT_EQ(wire.change, Change(RetitleItem{"New title"}));
  EXPECT_EQ(pending, before);

  auto text = wire.serialize();
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({"id":"c0000000-0000-4000-8000-00000000000c","itemId":"a0000000-0000-4000-8000-00000000000a",)"
                   R"("title":"New title","type":"retitleItem"})");
}

TEST(WireCommand, AppendsToAWriterAsArrayElements) {
  // The caller opens and closes the array; each serialize call adds one object, and the comma
  // between the two is expected without any call for it here.
  json::Writer writer;
  writer.begin_array();
  const WireCommand complete{kCommand, CommandTarget::item(kItem), CompleteItem{}};
  const WireCommand clear{kCommand, CommandTarget::preferences(), ClearContextSwitch{}};
  ASSERT_TRUE(complete.serialize(writer).ok());
  ASSERT_TRUE(clear.serialize(writer).ok());
  writer.end_array();
  EXPECT_EQ(writer.text(),
            R"([{"id":"c0000000-0000-4000-8000-00000000000c","itemId":"a0000000-0000-4000-8000-00000000000a","type":"completeItem"},)"
            R"({"id":"c0000000-0000-4000-8000-00000000000c","type":"clearContextSwitch"}])");
}

TEST(CommandTarget, EachChangeGoesWithItsKindOfTarget) {
  struct Case {
    Change change;
    CommandTarget::Kind kind;
  };
  // Default-made changes are enough, as the expected kind goes with the type of the change.
  // WireCommand::to_value takes its target as given and does not compare it with the change, so
  // the pairing has to be right before that.
  const Case cases[] = {
      {AddItem{}, CommandTarget::Kind::Item},
      {RemoveAction{}, CommandTarget::Kind::Item},
      {CreateContext{}, CommandTarget::Kind::Context},
      {RemoveContext{}, CommandTarget::Kind::Context},
      {RenameDefaultContext{}, CommandTarget::Kind::Preferences},
      {SwitchContext{}, CommandTarget::Kind::Preferences},
      {ClearContextSwitch{}, CommandTarget::Kind::Preferences},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(target_kind(c.change), c.kind) << tag(c.change);
  }
}

TEST(CommandTarget, StoredKindTextsReadBack) {
  for (const CommandTarget& target :
       {CommandTarget::item(kItem), CommandTarget::context(kContext), CommandTarget::preferences()}) {
    EXPECT_EQ(CommandTarget::from_stored(target.kind_text(), target.id()), target);
  }
  EXPECT_EQ(CommandTarget::item(kItem).kind_text(), "item");
  EXPECT_EQ(CommandTarget::context(kContext).kind_text(), "context");
  EXPECT_EQ(CommandTarget::preferences().kind_text(), "preferences");
  EXPECT_TRUE(CommandTarget::preferences().id().is_nil());
  // The kind text is matched with its case, so a capital letter gives an absent target.
  EXPECT_EQ(CommandTarget::from_stored("Item", kItem), std::nullopt);
}

}  // namespace
}  // namespace tovlane::model
