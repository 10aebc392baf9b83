/*
 * Checks the JSON forms of changes against literal texts. One shared table holds a sample of every
 * kind with both expected forms; the first tests walk it to check the variant order, the tags, the
 * writing and the reading back. The later tests are mostly tables of named inputs for the object
 * form and the array form, accepted or refused, with exact error texts where the wording and
 * position matter. The expected strings are written out by hand, so a change to a tag, a key or an
 * order in the code shows up as a failure here.
 */
#include "core/model/change_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/sorted_object.h"

namespace tovlane::model {
namespace {

// Dereferences the parse result without looking at it, so it is only for literals known to be well
// formed.
Uuid id(const char* text) { return *Uuid::parse(text); }
// Like `id`, for well-formed times only.
Timestamp at(const char* text) { return *Timestamp::parse_rfc3339(text); }

const Uuid kContext = id("0b7e4f6a-2c1d-4e8f-9a3b-5c6d7e8f9a0b");
// Contains hex letters in lower case, which is what gives the upper-case UUID case in
// AcceptsTheObjectForm something to prove.
const Uuid kAction = id("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");
const Uuid kNote = id("9f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6f");

// `change` must serialise to exactly `text`, and its value form must print as exactly `value`;
// both strings must also read back to `change`.
struct FormsCase {
  Change change;
  std::string text;   // the stored form: `type` first, then declaration order
  std::string value;  // the value form: keys sorted by their bytes
};

// One change of every kind, in variant order.
const std::vector<FormsCase>& all_kinds() {
  // The position in this list must equal the variant index, so a new kind needs its sample at the
  // same place. Some samples sit on edges: 4294967295 is the largest std::uint32_t, absent
  // optionals must appear as null, and the second schedule window ends at 02:00 after starting at
  // 22:00, which is kept as given. Being local, the list is built on first use, after the id
  // constants above.
  static const std::vector<FormsCase> cases = {
      {AddItem{"Pay rent", "by Friday", "U", kContext},
       R"({"type":"addItem","title":"Pay rent","description":"by Friday","rank":"U","contextId":"0b7e4f6a-2c1d-4e8f-9a3b-5c6d7e8f9a0b"})",
       R"({"contextId":"0b7e4f6a-2c1d-4e8f-9a3b-5c6d7e8f9a0b","description":"by Friday","rank":"U","title":"Pay rent","type":"addItem"})"},
      {RetitleItem{"Call mum"}, R"({"type":"retitleItem","title":"Call mum"})",
       R"({"title":"Call mum","type":"retitleItem"})"},
      {DescribeItem{std::nullopt}, R"({"type":"describeItem","description":null})",
       R"({"description":null,"type":"describeItem"})"},
      {ReprioritiseItem{"0V"}, R"({"type":"reprioritiseItem","rank":"0V"})",
       R"({"rank":"0V","type":"reprioritiseItem"})"},
      {CompleteItem{}, R"({"type":"completeItem"})", R"({"type":"completeItem"})"},
      {ReopenItem{}, R"({"type":"reopenItem"})", R"({"type":"reopenItem"})"},
      {RemoveItem{}, R"({"type":"removeItem"})", R"({"type":"removeItem"})"},
      {MoveItemToContext{std::nullopt, "k"}, R"({"type":"moveItemToContext","contextId":null,"rank":"k"})",
       R"({"contextId":null,"rank":"k","type":"moveItemToContext"})"},
      {SnoozeItem{at("2025-03-01T08:30:00Z")}, R"({"type":"snoozeItem","until":"2025-03-01T08:30:00Z"})",
       R"({"type":"snoozeItem","until":"2025-03-01T08:30:00Z"})"},
      {UnsnoozeItem{}, R"({"type":"unsnoozeItem"})", R"({"type":"unsnoozeItem"})"},
      {AddNote{kNote, "Landlord prefers cash", at("2025-03-01T09:00:00Z")},
       R"({"type":"addNote","noteId":"9f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6f","text":"Landlord prefers cash","addedAt":"2025-03-01T09:00:00Z"})",
       R"({"addedAt":"2025-03-01T09:00:00Z","noteId":"9f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6f","text":"Landlord prefers cash","type":"addNote"})"},
      {AddAction{kAction, "Find cheque book", "U"},
       R"({"type":"addAction","actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","text":"Find cheque book","rank":"U"})",
       R"({"actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","rank":"U","text":"Find cheque book","type":"addAction"})"},
      {RenameAction{kAction, "Find pen"},
       R"({"type":"renameAction","actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","text":"Find pen"})",
       R"({"actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","text":"Find pen","type":"renameAction"})"},
      {CompleteAction{kAction}, R"({"type":"completeAction","actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"})",
       R"({"actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","type":"completeAction"})"},
      {ReopenAction{kAction}, R"({"type":"reopenAction","actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"})",
       R"({"actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","type":"reopenAction"})"},
      {MoveAction{kAction, "z"}, R"({"type":"moveAction","actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","rank":"z"})",
       R"({"actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","rank":"z","type":"moveAction"})"},
      {RemoveAction{kAction}, R"({"type":"removeAction","actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"})",
       R"({"actionId":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","type":"removeAction"})"},
      {CreateContext{"Work", "blue"}, R"({"type":"createContext","name":"Work","colour":"blue"})",
       R"({"colour":"blue","name":"Work","type":"createContext"})"},
      {RenameContext{"Office"}, R"({"type":"renameContext","name":"Office"})",
       R"({"name":"Office","type":"renameContext"})"},
      {RecolourContext{"rose"}, R"({"type":"recolourContext","colour":"rose"})",
       R"({"colour":"rose","type":"recolourContext"})"},
      {ScheduleContext{{{{1, 2, 3, 4, 5}, "09:00", "17:30"}, {{6}, "22:00", "02:00"}}},
       R"({"type":"scheduleContext","schedule":[{"days":[1,2,3,4,5],"start":"09:00","end":"17:30"},{"days":[6],"start":"22:00","end":"02:00"}]})",
       R"({"schedule":[{"days":[1,2,3,4,5],"end":"17:30","start":"09:00"},{"days":[6],"end":"02:00","start":"22:00"}],"type":"scheduleContext"})"},
      {ChangeContextNudge{30}, R"({"type":"changeContextNudge","nudgeMinutes":30})",
       R"({"nudgeMinutes":30,"type":"changeContextNudge"})"},
      {RemoveContext{}, R"({"type":"removeContext"})", R"({"type":"removeContext"})"},
      {RenameDefaultContext{"Home"}, R"({"type":"renameDefaultContext","name":"Home"})",
       R"({"name":"Home","type":"renameDefaultContext"})"},
      {RecolourDefaultContext{"orange"}, R"({"type":"recolourDefaultContext","colour":"orange"})",
       R"({"colour":"orange","type":"recolourDefaultContext"})"},
      {ChangeDefaultContextNudge{std::nullopt}, R"({"type":"changeDefaultContextNudge","nudgeMinutes":null})",
       R"({"nudgeMinutes":null,"type":"changeDefaultContextNudge"})"},
      {ChangeNudgeInterval{4294967295u}, R"({"type":"changeNudgeInterval","nudgeMinutes":4294967295})",
       R"({"nudgeMinutes":4294967295,"type":"changeNudgeInterval"})"},
      {ChangeNudgeSound{false}, R"({"type":"changeNudgeSound","sound":false})",
       R"({"sound":false,"type":"changeNudgeSound"})"},
      {SwitchContext{kContext, at("2025-03-01T17:00:00Z")},
       R"({"type":"switchContext","contextId":"0b7e4f6a-2c1d-4e8f-9a3b-5c6d7e8f9a0b","until":"2025-03-01T17:00:00Z"})",
       R"({"contextId":"0b7e4f6a-2c1d-4e8f-9a3b-5c6d7e8f9a0b","type":"switchContext","until":"2025-03-01T17:00:00Z"})"},
      {ClearContextSwitch{}, R"({"type":"clearContextSwitch"})", R"({"type":"clearContextSwitch"})"},
  };
  return cases;
}

TEST(ChangeForms, EveryKindInVariantOrderWithItsTag) {
  // Spelled out again instead of taken from kChangeTags, so that two tags swapped in that table
  // are caught.
  const char* tags[] = {"addItem",          "retitleItem",        "describeItem",
                        "reprioritiseItem", "completeItem",       "reopenItem",
                        "removeItem",       "moveItemToContext",  "snoozeItem",
                        "unsnoozeItem",     "addNote",            "addAction",
                        "renameAction",     "completeAction",     "reopenAction",
                        "moveAction",       "removeAction",       "createContext",
                        "renameContext",    "recolourContext",    "scheduleContext",
                        "changeContextNudge", "removeContext",    "renameDefaultContext",
                        "recolourDefaultContext", "changeDefaultContextNudge", "changeNudgeInterval",
                        "changeNudgeSound", "switchContext",      "clearContextSwitch"};
  // Has to stop the test on a mismatch: the loop indexes `tags`, which has 30 entries, by position
  // in the sample list.
  ASSERT_EQ(all_kinds().size(), 30u);
  for (std::size_t i = 0; i < all_kinds().size(); ++i) {
    // Ties the sample's place to the variant; without it a misplaced sample could be compared with
    // the wrong tag.
    EXPECT_EQ(all_kinds()[i].change.index(), i);
    EXPECT_EQ(tag(all_kinds()[i].change), tags[i]);
  }
}

TEST(ChangeForms, EveryKindWritesBothFormsAndReadsThemBack) {
  for (const FormsCase& c : all_kinds()) {
    // Names the sample in any failure below, since all kinds share these lines.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(serialize(c.change), c.text);
    // Compared as text, because the order of the keys is part of what is checked.
    EXPECT_EQ(to_text(to_value(c.change)), c.value);

    auto from_text = deserialize_change(c.text);
    // Must stop before the dereference on the next line; in a loop this also skips the remaining
    // kinds.
    ASSERT_TRUE(from_text.ok()) << from_text.error().message;
    EXPECT_EQ(*from_text, c.change);
    // The sorted text often has `type` last, as in addItem, so this also shows that the reader
    // finds the tag wherever it stands.
    auto from_value_text = deserialize_change(c.value);
    ASSERT_TRUE(from_value_text.ok()) << from_value_text.error().message;
    EXPECT_EQ(*from_value_text, c.change);
  }
}

TEST(ChangeForms, TextsWithSpecialCharactersRoundTrip) {
  // Mixes characters that need escaping (quote, backslash, newline, tab, the control character 1)
  // with ones that do not (slash, arrow, accented letter, emoji). \x01 stands at the end because a
  // hex escape would take in any hex digits after it.
  const Change change = AddNote{kNote, "She said \"\\o/\"\nthen left\t→ café 🎉\x01", at("2025-03-01T09:00:00Z")};
  const std::string text = serialize(change);
  EXPECT_NE(text.find(R"(She said \"\\o/\"\nthen left\t→ café 🎉\u0001)"), std::string::npos) << text;
  auto back = deserialize_change(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, change);
}

TEST(ChangeForms, TimesKeepTheirFractionAndWholeSecondsHaveNone) {
  // The second argument counts nanoseconds: 250'000'000 is a quarter of a second, written as .250
  // with three digits, not nine.
  const Change quarter = SnoozeItem{Timestamp::from_unix(1740817800, 250'000'000)};
  EXPECT_EQ(serialize(quarter), R"({"type":"snoozeItem","until":"2025-03-01T08:30:00.250Z"})");
  auto back = deserialize_change(serialize(quarter));
  ASSERT_TRUE(back.ok());
  // The fraction must survive the reading as well, not only appear in the text.
  EXPECT_EQ(*back, quarter);

  // The same second without a fraction: no .000 may be added.
  EXPECT_EQ(serialize(SnoozeItem{Timestamp::from_unix(1740817800)}),
            R"({"type":"snoozeItem","until":"2025-03-01T08:30:00Z"})");
}

// An empty optional and one holding 0 are different changes, so writing must not treat 0 as
// absent, nor reading turn null into 0.
TEST(ChangeForms, ZeroMinutesAndNoMinutesDiffer) {
  EXPECT_EQ(serialize(ChangeContextNudge{0}), R"({"type":"changeContextNudge","nudgeMinutes":0})");
  EXPECT_EQ(serialize(ChangeContextNudge{}), R"({"type":"changeContextNudge","nudgeMinutes":null})");
  // The expected side is wrapped in Change so that the comparison covers the kind as well as the
  // minutes.
  EXPECT_EQ(*deserialize_change(R"({"type":"changeContextNudge","nudgeMinutes":0})"), Change(ChangeContextNudge{0}));
  EXPECT_EQ(*deserialize_change(R"({"type":"changeContextNudge","nudgeMinutes":null})"),
            Change(ChangeContextNudge{}));
}

TEST(ChangeForms, SwitchToTheDefaultContextWithoutEnd) {
  // Both fields are empty by default, and both keys are still written.
  EXPECT_EQ(serialize(SwitchContext{}), R"({"type":"switchContext","contextId":null,"until":null})");
  // In the object form the keys may be missing altogether and mean the same as null.
  EXPECT_EQ(*deserialize_change(R"({"type":"switchContext"})"), Change(SwitchContext{}));
}

// --- Reading the object form --------------------------------------------------

struct ReadCase {
  // Shown by SCOPED_TRACE when a case fails.
  const char* name;
  const char* text;
  Change expected;
};

TEST(ChangeReader, AcceptsTheObjectForm) {
  // Skipped keys are not looked at in any way: itemId may come twice with different types, and a
  // contextId of 7 does no harm in a retitleItem. The offset case takes two hours from 10:30 to
  // reach 08:30Z. The last case shows that an empty name and an unknown colour pass, as reading
  // checks types and not meaning.
  const ReadCase cases[] = {
      {"type last, optional fields missing", R"({"title":"Pay rent","rank":"U","type":"addItem"})",
       AddItem{"Pay rent", std::nullopt, "U", std::nullopt}},
      {"white space around and inside", " \n{ \"type\" : \"removeItem\" }\t",
       RemoveItem{}},
      {"unknown keys skipped, even twice", R"({"itemId":"x","type":"completeItem","itemId":2,"title":null})",
       CompleteItem{}},
      {"other kinds' fields skipped", R"({"type":"retitleItem","title":"a","rank":"U","contextId":7})",
       RetitleItem{"a"}},
      {"null for optional fields", R"({"type":"addItem","title":"t","description":null,"rank":"U","contextId":null})",
       AddItem{"t", std::nullopt, "U", std::nullopt}},
      {"time with an offset is kept as its instant",
       R"({"type":"snoozeItem","until":"2025-03-01T10:30:00+02:00"})", SnoozeItem{at("2025-03-01T08:30:00Z")}},
      {"upper-case UUID", R"({"type":"completeAction","actionId":"1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D"})",
       CompleteAction{kAction}},
      {"largest minutes", R"({"type":"changeNudgeInterval","nudgeMinutes":4294967295})",
       ChangeNudgeInterval{4294967295u}},
      {"texts are not checked", R"({"type":"createContext","name":"","colour":"no such colour"})",
       CreateContext{"", "no such colour"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = deserialize_change(c.text);
    ASSERT_TRUE(read.ok()) << read.error().message;
    // Compares the whole variant, so the right values under a wrong kind would fail too.
    EXPECT_EQ(*read, c.expected);
  }
}

struct FailCase {
  const char* name;
  const char* text;
  // The exact expected message, or null where only the refusal matters.
  const char* message;
};

TEST(ChangeReader, RefusesMalformedChangesNamingTheFault) {
  // Columns count from 1. A missing field is reported at the closing brace: in the first case the
  // text is 30 characters long and the brace is the 30th. A repeated field is reported at the
  // start of its second key, and a wrong type at the start of the value. 4294967296 is one more
  // than std::uint32_t can hold.
  const FailCase cases[] = {
      {"no rank", R"({"type":"addItem","title":"t"})", "missing field `rank` at line 1 column 30"},
      {"no type", R"({"title":"t"})", "missing field `type` at line 1 column 13"},
      {"title twice", R"({"type":"retitleItem","title":"a","title":"b"})",
       "duplicate field `title` at line 1 column 35"},
      {"type twice", R"({"type":"removeItem","type":"removeItem"})", "duplicate field `type` at line 1 column 22"},
      {"tag not a string", R"({"type":1})", "invalid type: integer, expected a string naming a change at line 1 column 9"},
      {"not an object", R"("addItem")", "invalid type: string, expected a change (an object or an array) at line 1 column 1"},
      {"null where text is needed", R"({"type":"retitleItem","title":null})",
       "invalid type: null, expected a string at line 1 column 31"},
      {"negative minutes", R"({"type":"changeNudgeInterval","nudgeMinutes":-1})", nullptr},
      {"minutes too large", R"({"type":"changeNudgeInterval","nudgeMinutes":4294967296})", nullptr},
      {"fractional minutes", R"({"type":"changeNudgeInterval","nudgeMinutes":15.5})", nullptr},
      {"null minutes where required", R"({"type":"changeNudgeInterval","nudgeMinutes":null})", nullptr},
      {"flag as text", R"({"type":"changeNudgeSound","sound":"true"})", nullptr},
      {"malformed UUID", R"({"type":"removeAction","actionId":"1a2b"})", nullptr},
      {"malformed time", R"({"type":"snoozeItem","until":"2025-03-01 08:30"})", nullptr},
      {"window without end", R"({"type":"scheduleContext","schedule":[{"days":[1],"start":"09:00"}]})", nullptr},
      {"trailing characters", R"({"type":"removeItem"} x)", nullptr},
      {"malformed JSON", R"({"type":"removeItem")", nullptr},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = deserialize_change(c.text);
    // Stops before error() is used on a result that succeeded.
    ASSERT_FALSE(read.ok());
    if (c.message != nullptr) {
      EXPECT_EQ(read.error().message, c.message);
    }
  }
}

TEST(ChangeReader, UnknownTagListsTheThirtyTagsInOrder) {
  // Written out in full so that both the order and the quoting of the tags are fixed; only the
  // position differs between the two forms.
  const std::string expected =
      "unknown variant, expected one of `addItem`, `retitleItem`, `describeItem`, `reprioritiseItem`, "
      "`completeItem`, `reopenItem`, `removeItem`, `moveItemToContext`, `snoozeItem`, `unsnoozeItem`, "
      "`addNote`, `addAction`, `renameAction`, `completeAction`, `reopenAction`, `moveAction`, "
      "`removeAction`, `createContext`, `renameContext`, `recolourContext`, `scheduleContext`, "
      "`changeContextNudge`, `removeContext`, `renameDefaultContext`, `recolourDefaultContext`, "
      "`changeDefaultContextNudge`, `changeNudgeInterval`, `changeNudgeSound`, `switchContext`, "
      "`clearContextSwitch`";
  // Differs from a real tag only in its capital A, so this also shows that case matters. The
  // position is that of the tag's value, column 21, not of its key at 14.
  auto object = deserialize_change(R"({"title":"t","type":"AddItem"})");
  ASSERT_FALSE(object.ok());
  EXPECT_EQ(object.error().message, expected + " at line 1 column 21");
  // The tag is the element right after the bracket, hence column 2.
  auto array = deserialize_change(R"(["AddItem","t",null,"U"])");
  ASSERT_FALSE(array.ok());
  EXPECT_EQ(array.error().message, expected + " at line 1 column 2");
}

// --- Reading the array form ---------------------------------------------------

TEST(ChangeReader, AcceptsTheArrayForm) {
  // Values follow the tag in declaration order. addItem passes with four elements, its context
  // then being absent, or with all five. Windows may be arrays as well: [[7],"22:00","24:00"] is
  // days, start, end.
  const ReadCase cases[] = {
      {"addItem without its context", R"(["addItem","t",null,"U"])", AddItem{"t", std::nullopt, "U", std::nullopt}},
      {"addItem with every field", R"(["addItem","t","d","U","0b7e4f6a-2c1d-4e8f-9a3b-5c6d7e8f9a0b"])",
       AddItem{"t", "d", "U", kContext}},
      {"kind without fields", R"(["completeItem"])", CompleteItem{}},
      {"optional fields as null", R"(["switchContext",null,null])", SwitchContext{}},
      {"schedule", R"(["scheduleContext",[{"days":[1],"start":"09:00","end":"17:00"}]])",
       ScheduleContext{{{{1}, "09:00", "17:00"}}}},
      {"windows in their array form", R"(["scheduleContext",[[[7],"22:00","24:00"]]])",
       ScheduleContext{{{{7}, "22:00", "24:00"}}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = deserialize_change(c.text);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, c.expected);
  }
}

TEST(ChangeReader, ArrayFormNeedsEveryFieldButAddItemsContext) {
  // Lengths include the tag: the addItem without rank has 3 elements where 4 or 5 are allowed, and
  // the one with an extra value has 6. Unlike in the object form, an optional value cannot be left
  // out of a switchContext; it has to be null. A null does not stand in for a required rank.
  const FailCase cases[] = {
      {"empty", "[]", "missing field `type` at line 1 column 2"},
      {"addItem without rank", R"(["addItem","t",null])", "invalid length 3, expected 4 to 5 elements"},
      {"addItem with an extra value", R"(["addItem","t",null,"U",null,1])", nullptr},
      {"switchContext without until", R"(["switchContext",null])", nullptr},
      {"kind without fields given a value", R"(["completeItem",1])", nullptr},
      {"required field null", R"(["reprioritiseItem",null])", nullptr},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = deserialize_change(c.text);
    ASSERT_FALSE(read.ok());
    if (c.message != nullptr) {
      // rfind from position 0 matches only at the start, so this is a prefix test: whatever
      // follows the given words, such as a position, is left open.
      EXPECT_EQ(read.error().message.rfind(c.message, 0), 0u) << read.error().message;
    }
  }
}

TEST(ChangeReader, ReadsParsedValues) {
  // Builds the value in memory and calls read_change directly, so no text is parsed on the way.
  json::Value value = sorted_object();
  insert_sorted(value, "type", json::Value::string("renameContext"));
  // Inserted after `type` but sorted ahead of it, so the tag is again not the first key the reader
  // meets.
  insert_sorted(value, "name", json::Value::string("Garden"));
  auto read = read_change(value);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(*read, Change(RenameContext{"Garden"}));
}

}  // namespace
}  // namespace tovlane::model
