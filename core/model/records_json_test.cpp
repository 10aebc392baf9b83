/*
 * Pins the exact JSON text and error messages of the record readers and writers, and the version
 * check in Usage. Writer tests build a record and compare serialize() with a full literal, so key
 * order, nulls and time precision all count. Reader tests pass text through json::decode with one
 * read_* function; failures are compared through error_of, which turns the outcome into one
 * string. The tests share no state, so they can run in any order.
 */
#include "core/model/records_json.h"

#include <gtest/gtest.h>

namespace tovlane::model {
namespace {

// Dereferences the parse result unchecked, so the literal must be a valid UUID; at() below has the
// same precondition for RFC 3339 times.
Uuid id(const char* text) { return *Uuid::parse(text); }
Timestamp at(const char* text) { return *Timestamp::parse_rfc3339(text); }

// Folds both outcomes into one string, so a table can hold either an error message or "(read)".
// The value itself is dropped; a test that needs it decodes the text again.
template <class F>
std::string error_of(std::string_view text, F read) {
  auto result = json::decode(text, read);
  return result.ok() ? "(read)" : result.error().message;
}

TEST(RecordsJsonTest, NeverStoredDefaultsAreWrittenExactly) {
  // Optionals without a value are written as null, not left out, so the keys stay the same
  // whatever the record holds.
  EXPECT_EQ(serialize(Preferences::defaults()),
            R"({"defaultContextName":"Home","defaultContextColour":"orange","defaultContextNudgeMinutes":null,)"
            R"("nudgeMinutes":15,"nudgeSound":true,"contextSwitch":null,"version":-1})");
  EXPECT_EQ(serialize(NewItems()), R"({"placement":"bottom","pinned":false})");
  EXPECT_EQ(serialize(Usage()), R"({"share":true,"lastDayUsed":null,"lastVersion":null})");
}

TEST(RecordsJsonTest, ItemWithAbsentValuesWritesNulls) {
  Item item;
  item.id = id("5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85");
  // The quotes must come out escaped, while the dash and the é pass through as they are.
  item.title = "Buy \"milk\" — é";
  item.rank = "V";
  EXPECT_EQ(serialize(item),
            R"({"id":"5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85","contextId":null,"title":"Buy \"milk\" — é",)"
            R"("description":null,"rank":"V","status":"open","snoozedUntil":null,"notes":[],"actions":[],)"
            R"("completedAt":null,"removed":false,"version":-1})");
}

TEST(RecordsJsonTest, FullItem) {
  Item item;
  item.id = id("5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85");
  item.context_id = id("00000000-0000-4000-8000-000000000001");
  item.title = "t";
  item.description = "line\nnext";
  item.rank = "a";
  item.status = Status::Completed;
  // The fraction is written in as few groups of three digits as hold it: .250 keeps its final
  // zero, the single microsecond below gives .000001, and the whole second in the note gives no
  // fraction.
  item.snoozed_until = at("2025-03-01T08:30:00.250Z");
  item.notes = {Note{id("00000000-0000-4000-8000-000000000002"), "n", at("2025-03-01T08:30:00Z")}};
  item.actions = {Action{id("00000000-0000-4000-8000-000000000003"), "a", "V", true}};
  item.completed_at = at("2025-03-02T00:00:00.000001Z");
  item.version = 7;
  EXPECT_EQ(serialize(item),
            R"({"id":"5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85","contextId":"00000000-0000-4000-8000-000000000001",)"
            R"("title":"t","description":"line\nnext","rank":"a","status":"completed",)"
            R"("snoozedUntil":"2025-03-01T08:30:00.250Z",)"
            R"("notes":[{"id":"00000000-0000-4000-8000-000000000002","text":"n","addedAt":"2025-03-01T08:30:00Z"}],)"
            R"("actions":[{"id":"00000000-0000-4000-8000-000000000003","text":"a","rank":"V","done":true}],)"
            R"("completedAt":"2025-03-02T00:00:00.000001Z","removed":false,"version":7})");
}

TEST(RecordsJsonTest, NotesAndActionsRoundTrip) {
  // The second note has an emoji and a time with nanoseconds, so losing either one in writing or
  // reading breaks the equality.
  const std::vector<Note> notes = {
      Note{id("00000000-0000-4000-8000-000000000002"), "first", at("2025-03-01T08:30:00Z")},
      Note{id("00000000-0000-4000-8000-000000000004"), "😀", at("2025-03-01T08:30:00.123456789Z")}};
  EXPECT_EQ(json::decode(serialize(notes), read_notes).value(), notes);
  const std::vector<Action> actions = {Action{id("00000000-0000-4000-8000-000000000003"), "a", "V", false}};
  EXPECT_EQ(json::decode(serialize(actions), read_actions).value(), actions);
  EXPECT_EQ(serialize(std::vector<Note>{}), "[]");
}

TEST(RecordsJsonTest, NoteTimeIsConvertedToUtcAndUuidToLowerCase) {
  // 10:30 at +02:00 is 08:30 in UTC. The offset is not kept, so the note is written back with Z.
  auto note = json::decode(
      R"({"id":"5D2F0A3E-8B1C-4E7A-9F64-2C3B1A0D9E85","text":"x","addedAt":"2025-03-01T10:30:00+02:00"})", read_note);
  ASSERT_TRUE(note.ok()) << note.error().message;
  EXPECT_EQ(serialize(*note),
            R"({"id":"5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85","text":"x","addedAt":"2025-03-01T08:30:00Z"})");
  // The array form takes the values in declaration order, and a UUID without hyphens is accepted.
  EXPECT_TRUE(json::decode(R"(["5d2f0a3e8b1c4e7a9f642c3b1a0d9e85","x","2025-03-01T08:30:00Z"])", read_note).ok());
  // Column 40 is the closing bracket, since a short array is only noticed at its end. A value of
  // the wrong type is reported where it starts, which puts the null below at column 63.
  EXPECT_EQ(error_of(R"(["5d2f0a3e8b1c4e7a9f642c3b1a0d9e85","x"])", read_note),
            "invalid length 2, expected 3 elements at line 1 column 40");
  EXPECT_EQ(error_of(R"({"id":"5d2f0a3e8b1c4e7a9f642c3b1a0d9e85","text":"x","addedAt":null})", read_note),
            "invalid type: null, expected an RFC 3339 date and time at line 1 column 63");
}

TEST(RecordsJsonTest, UsageDefaultsFillMissingKeys) {
  // A Usage array may stop early, and whatever is absent keeps its default. Notes, new items and
  // preferences differ: their arrays must have the full length.
  EXPECT_EQ(json::decode("{}", read_usage).value(), Usage());
  EXPECT_EQ(json::decode("[]", read_usage).value(), Usage());
  const Usage off = json::decode(R"({"share":false})", read_usage).value();
  EXPECT_FALSE(off.share);
  EXPECT_FALSE(off.last_day_used);
  EXPECT_FALSE(off.last_version);
  const Usage full = json::decode(R"([false,"2025-03-01","1.2.0"])", read_usage).value();
  EXPECT_EQ(serialize(full), R"({"share":false,"lastDayUsed":"2025-03-01","lastVersion":"1.2.0"})");
  EXPECT_EQ(json::decode(R"([false])", read_usage).value(), off);
  // A missing share means true, but an explicit null is an error because share is not optional.
  EXPECT_EQ(error_of(R"({"share":null})", read_usage), "invalid type: null, expected a boolean at line 1 column 10");
  EXPECT_EQ(error_of(R"([true,null,null,1])", read_usage),
            "invalid length 4, expected 0 to 3 elements at line 1 column 18");
}

TEST(RecordsJsonTest, NewItemsReader) {
  // Columns point at the cause if there is one, and at the closing bracket if something is absent:
  // "Top" starts at column 14 and the second pinned key at 34, but a missing pinned is reported at
  // the brace in column 19. Unknown keys are skipped and variant names are case-sensitive. A
  // variant may also be given as an object with its name as the key and null as the value.
  struct Case {
    const char* text;
    const char* outcome;  // "(read)" or the error message
  } cases[] = {
      {R"({"placement":"top"})", "missing field `pinned` at line 1 column 19"},
      {R"({"placement":"Top","pinned":true})", "unknown variant, expected `top` or `bottom` at line 1 column 14"},
      {R"({"placement":"top","pinned":true,"colour":"rose"})", "(read)"},
      {R"({"placement":"top","pinned":true,"pinned":false})", "duplicate field `pinned` at line 1 column 34"},
      {R"({"placement":{"top":null},"pinned":true})", "(read)"},
      {R"(["top",true])", "(read)"},
      {R"(["top"])", "invalid length 1, expected 2 elements at line 1 column 7"},
      {R"({"placement":"top","pinned":true} x)", "trailing characters at line 1 column 35"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text, read_new_items), c.outcome) << c.text;
  EXPECT_EQ(json::decode(R"({"placement":"top","pinned":true,"colour":"rose"})", read_new_items).value(),
            (NewItems{Placement::Top, true}));
}

TEST(RecordsJsonTest, NewItemsFromAValueBuiltInCode) {
  // A value built in code has no source position, so the message ends without a line and column.
  const json::Value value = json::Value::object({{"placement", json::Value::string("top"), {}}});
  auto result = read_new_items(value);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "missing field `pinned`");
}

TEST(RecordsJsonTest, PreferencesReader) {
  const std::string defaults = serialize(Preferences::defaults());
  EXPECT_EQ(json::decode(defaults, read_preferences).value(), Preferences::defaults());

  // The default context's nudge minutes and the context switch are missing too, yet only version
  // is named: nullable fields may be left out of an object, version may not.
  const char* without_version =
      R"({"defaultContextName":"Home","defaultContextColour":"orange","nudgeMinutes":15,"nudgeSound":true})";
  EXPECT_EQ(error_of(without_version, read_preferences), "missing field `version` at line 1 column 97");

  auto no_switch = json::decode(
      R"({"defaultContextName":"Home","defaultContextColour":"orange","nudgeMinutes":5000,"nudgeSound":true,"version":3})",
      read_preferences);
  ASSERT_TRUE(no_switch.ok()) << no_switch.error().message;
  EXPECT_FALSE(no_switch->context_switch);
  EXPECT_EQ(no_switch->nudge_minutes, 5000u);  // limits are enforced on change, not on reading

  // An empty object is a switch with both values absent, which is not the same as no switch; the
  // reader must keep the two apart.
  auto empty_switch = json::decode(
      R"({"defaultContextName":"Home","defaultContextColour":"orange","nudgeMinutes":15,"nudgeSound":true,)"
      R"("contextSwitch":{},"version":3})",
      read_preferences);
  ASSERT_TRUE(empty_switch.ok()) << empty_switch.error().message;
  EXPECT_EQ(empty_switch->context_switch, ContextSwitch{});

  // 15.0 and 1e1 are refused for their form although their values are whole, -1 for its sign, and
  // 4294967296 because it is 2^32, one above the largest unsigned 32-bit value.
  for (const char* minutes : {"15.0", "-1", "4294967296", "1e1"}) {
    const std::string text = std::string(R"({"defaultContextName":"Home","defaultContextColour":"orange",)") +
                             R"("nudgeMinutes":)" + minutes + R"(,"nudgeSound":true,"version":3})";
    EXPECT_FALSE(json::decode(text, read_preferences).ok()) << minutes;
  }

  Preferences full = Preferences::defaults();
  full.default_context_nudge_minutes = 30;
  full.context_switch = ContextSwitch{id("00000000-0000-4000-8000-000000000001"), at("2025-03-01T18:00:00Z")};
  full.version = 12;
  const std::string text = serialize(full);
  EXPECT_EQ(text,
            R"({"defaultContextName":"Home","defaultContextColour":"orange","defaultContextNudgeMinutes":30,)"
            R"("nudgeMinutes":15,"nudgeSound":true,)"
            R"("contextSwitch":{"contextId":"00000000-0000-4000-8000-000000000001","until":"2025-03-01T18:00:00Z"},)"
            R"("version":12})");
  EXPECT_EQ(json::decode(text, read_preferences).value(), full);
  // In the array form the switch is a nested array of its own two values. All seven elements are
  // needed, so an absent value must be spelled null here, though an object may omit it.
  EXPECT_EQ(json::decode(R"(["Work","sky",null,0,false,[null,null],-1])", read_preferences)->default_context_name,
            "Work");
  EXPECT_EQ(error_of(R"(["Work","sky",null,0,false,null])", read_preferences),
            "invalid length 6, expected 7 elements at line 1 column 32");
}

TEST(RecordsJsonTest, StatusReader) {
  EXPECT_EQ(json::decode(R"("completed")", read_status).value(), Status::Completed);
  EXPECT_EQ(json::decode(R"({"open":null})", read_status).value(), Status::Open);
  EXPECT_EQ(error_of(R"("done")", read_status),
            "unknown variant, expected `open` or `completed` at line 1 column 1");
  EXPECT_EQ(serialize(Status::Completed), R"("completed")");
  EXPECT_EQ(serialize(Placement::Top), R"("top")");
}

// note_version returns true only if an earlier version was recorded and differs from the new one.
// The first call records 1.1.9 and returns false, 1.2.0 then gives true, and repeating it gives
// false.
TEST(UsageTest, NoteVersion) {
  Usage usage;
  EXPECT_FALSE(usage.note_version("1.1.9"));  // nothing recorded yet
  EXPECT_EQ(usage.last_version, "1.1.9");
  EXPECT_TRUE(usage.note_version("1.2.0"));
  EXPECT_EQ(usage.last_version, "1.2.0");
  EXPECT_FALSE(usage.note_version("1.2.0"));
  // The suffix alone makes this a different version.
  EXPECT_TRUE(usage.note_version("1.2.0-RC"));
  EXPECT_TRUE(usage.share);
  EXPECT_FALSE(usage.last_day_used);
}

}  // namespace
}  // namespace tovlane::model
