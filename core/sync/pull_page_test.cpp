/*
 * Checks read_pull_page by feeding it JSON text and comparing either the filled records or the
 * exact message of the failure. The helpers item and page build a small valid body, into which the
 * tests splice extra keys or swap one piece, so that a case differs from a readable page in one
 * place. The expected columns count the bytes of these texts, so changing a helper's text, even
 * the length of an id, moves them.
 */
#include "core/sync/pull_page.h"

#include <gtest/gtest.h>

#include <string>

namespace tovlane::sync {
namespace {

// At 36 characters it takes up columns 18 to 53 of a page built from one item, ahead of the faults
// placed in that item.
constexpr const char* kItemId = "3f1c2a4e-8b7d-4c6f-9a1e-2b3c4d5e6f70";
constexpr const char* kContextId = "7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d";

// An item with every required key; `extra` is spliced in before the closing brace.
std::string item(const std::string& extra = "") {
  // `extra` has to bring its own leading comma. Without any extra, the status value starts at
  // column 95 of a page and the item's closing brace is at column 143; the expected messages below
  // rely on both.
  return std::string(R"({"id":")") + kItemId + R"(","title":"Pay rent","rank":"U","status":"open",)" +
         R"("removed":false,"version":3,"changeSeq":9)" + extra + "}";
}

std::string page(const std::string& items, const std::string& extra = "") {
  // Here `extra` lands at the page's own level, after hasMore, and again starts with a comma.
  return R"({"items":[)" + items + R"(],"cursor":9,"hasMore":false)" + extra + "}";
}

std::string failure(const std::string& text) {
  auto result = read_pull_page(text);
  // A text that is read gives "(read)", which matches no expected message, so a fault that slips
  // through shows up as a plain mismatch.
  return result.ok() ? "(read)" : result.error().message;
}

TEST(PullPageRead, AWholePageGoesStraightIntoItsRecords) {
  // The first item names the optional keys too, the second has just the required ones. The unknown
  // key comes first and nests an object inside an array, to show that skipping it leaves the
  // scanner ready for "items". The line breaks and the space at the end must be accepted.
  const std::string text =
      R"({"unknown":{"a":[1,2,{"b":null}]},"items":[)" + item(R"(,"contextId":")" + std::string(kContextId) +
      R"(","description":"","snoozedUntil":"2025-03-01T10:00:00+02:00",)" +
      R"("notes":[{"id":")" + kItemId + R"(","text":"n","addedAt":"2025-03-01T08:00:00Z"}],)" +
      R"("actions":[{"id":")" + kItemId + R"(","text":"a","rank":"V","done":true}],)" +
      R"("completedAt":null)") + "," + item() +
      R"(],"contexts":[{"id":")" + kContextId + R"(","name":"Work","colour":"blue",)" +
      R"("schedule":[{"days":[1,2],"start":"09:00","end":"17:00"}],"nudgeMinutes":0,"removed":true,)" +
      R"("version":-1,"changeSeq":4}],"preferences":{"defaultContextName":"Home","defaultContextColour":"orange",)" +
      R"("defaultContextNudgeMinutes":null,"nudgeMinutes":4294967295,"nudgeSound":true,)" +
      R"("contextSwitch":{"contextId":null,"until":"2025-03-02T00:00:00Z"},"version":7,"changeSeq":8},)" +
      R"("cursor":-1,"hasMore":true})" + "\n\r\n ";
  auto result = read_pull_page(text);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const PullPage& p = *result;
  ASSERT_EQ(p.items.size(), 2u);
  EXPECT_EQ(p.items[0].id, p.items[1].id);  // the same id twice: both kept, in order
  // Nothing carries over from the first item, which has a note.
  EXPECT_TRUE(p.items[1].notes.empty());
  EXPECT_EQ(p.items[0].context_id, Uuid::parse(kContextId));
  // An empty string is a value and stays distinct from an absent description.
  EXPECT_EQ(p.items[0].description, std::optional<std::string>(""));
  // 10:00 at +02:00 is 08:00 UTC, so the offset must have been applied.
  EXPECT_EQ(p.items[0].snoozed_until, Timestamp::parse_rfc3339("2025-03-01T08:00:00Z"));
  ASSERT_EQ(p.items[0].notes.size(), 1u);
  ASSERT_EQ(p.items[0].actions.size(), 1u);
  EXPECT_TRUE(p.items[0].actions[0].done);
  EXPECT_EQ(p.items[0].completed_at, std::nullopt);
  EXPECT_EQ(p.items[0].change_seq, 9);
  ASSERT_EQ(p.contexts.size(), 1u);
  // Zero minutes must not turn into an absent value.
  EXPECT_EQ(p.contexts[0].nudge_minutes, std::optional<std::uint32_t>(0));
  EXPECT_EQ(p.contexts[0].schedule.size(), 1u);
  EXPECT_EQ(p.contexts[0].version, -1);
  ASSERT_TRUE(p.preferences.has_value());
  // The largest u32 still fits; the last test shows one more failing, for a context.
  EXPECT_EQ(p.preferences->nudge_minutes, 4294967295u);
  EXPECT_EQ(p.preferences->default_context_nudge_minutes, std::nullopt);
  ASSERT_TRUE(p.preferences->context_switch.has_value());
  // The switch itself is present although its context is null.
  EXPECT_EQ(p.preferences->context_switch->context_id, std::nullopt);
  EXPECT_EQ(p.cursor, -1);
  EXPECT_TRUE(p.has_more);
}

TEST(PullPageRead, OptionalKeysReadTheSameAbsentOrNull) {
  auto empty = read_pull_page(R"({"items":[],"cursor":0,"hasMore":false})");
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  // An empty array, zero and false equal the defaults, so this also shows that the missing
  // contexts and preferences left their fields untouched.
  EXPECT_EQ(*empty, PullPage{});

  // The first body leaves the optional keys out, the second sets them to null. Notes, actions and
  // contexts are not among the nulls, since null is a fault for them.
  for (const std::string& text :
       {page(item()), page(item(R"(,"contextId":null,"description":null,"snoozedUntil":null,"completedAt":null)"),
                           R"(,"preferences":null)")}) {
    SCOPED_TRACE(text);
    auto result = read_pull_page(text);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const PulledItem& read = result->items.at(0);
    EXPECT_EQ(read.context_id, std::nullopt);
    EXPECT_EQ(read.description, std::nullopt);
    EXPECT_EQ(read.snoozed_until, std::nullopt);
    EXPECT_EQ(read.completed_at, std::nullopt);
    EXPECT_TRUE(read.notes.empty() && read.actions.empty());
    EXPECT_EQ(result->preferences, std::nullopt);
    EXPECT_TRUE(result->contexts.empty());
  }
  // A long title is kept whole; only the apply side cuts texts.
  const std::string long_title(100'000, 'x');
  std::string with_long = item();
  // Eight is the length of `Pay rent`, so only the text between the quotes is swapped.
  with_long.replace(with_long.find("Pay rent"), 8, long_title);
  auto long_read = read_pull_page(page(with_long));
  ASSERT_TRUE(long_read.ok()) << long_read.error().message;
  EXPECT_EQ(long_read->items[0].title.size(), long_title.size());
}

TEST(PullPageRead, TheFirstFaultFailsTheWholePage) {
  // A thousand balanced arrays under an unknown key must be skipped without meeting a depth limit.
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  auto deep_page = read_pull_page(page(item(R"(,"x":)" + deep)));
  EXPECT_TRUE(deep_page.ok()) << deep_page.error().message;

  const auto with = [](std::string replaced, std::string by) {
    std::string text = item();
    // If `replaced` does not occur, find gives npos and replace throws, so a case that no longer
    // matches item's text cannot pass unnoticed.
    text.replace(text.find(replaced), replaced.size(), by);
    return page(text);
  };
  // Columns count from 1. A wrong value is reported at its first byte, a missing key at the
  // closing brace of its object, a repeated key at its second opening quote, and an early end one
  // past the last byte. In `{"items":[]}` the brace is byte 12, hence column 12 for the missing
  // cursor. With the cursor given twice, 12 bytes up to the first one and 11 for `"cursor":1,` put
  // the second at column 24. When several required keys are missing, the first in table order is
  // named.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"items":[],"cursor":0,"hasMore":false,"preferences":{}})", "missing field `defaultContextName` at line 1 column 55"},
      {R"({"items":[],"cursor":0,"hasMore":false,"contexts":null})", "invalid type: null, expected a sequence at line 1 column 51"},
      {page(item(R"(,"notes":null)")), "invalid type: null, expected a sequence at line 1 column 152"},
      {page(item(R"(,"actions":null)")), "invalid type: null, expected a sequence at line 1 column 154"},
      {with(R"("removed":false,)", ""), "missing field `removed` at line 1 column 127"},
      {R"({"items":[]})", "missing field `cursor` at line 1 column 12"},
      {R"({"items":[],"cursor":1,"cursor":1,"hasMore":false})", "duplicate field `cursor` at line 1 column 24"},
      {R"({"\u0069tems":[],"cursor":0,"hasMore":false,"items":[]})", "duplicate field `items` at line 1 column 45"},
      {R"({"Items":[],"cursor":0,"hasMore":false})", "missing field `items` at line 1 column 39"},
      {with(R"("status":"open")", R"("status":"done")"), "unknown variant, expected `open` or `completed` at line 1 column 95"},
      {with(R"("status":"open")", R"("status":"Completed")"), "unknown variant, expected `open` or `completed` at line 1 column 95"},
      {with(R"("status":"open")", R"("status":null)"), "expected value at line 1 column 95"},
      {with(R"("version":3)", R"("version":3.0)"), "invalid type: floating point, expected i64 at line 1 column 128"},
      {with(R"("version":3)", R"("version":"3")"), "invalid type: string, expected i64 at line 1 column 128"},
      {R"({"items":[],"cursor":9223372036854775808,"hasMore":false})", "invalid value: integer out of range, expected i64 at line 1 column 22"},
      {with(R"("changeSeq":9)", R"("other":9)"), "missing field `changeSeq` at line 1 column 139"},
      {R"({"items":[],"cursor":0,"hasMore":false,"contexts":[{"id":"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d","name":"W","colour":"c","schedule":[],"nudgeMinutes":-1,"removed":false,"version":1,"changeSeq":1}]})",
       "invalid value: integer out of range, expected u32 at line 1 column 150"},
      {R"({"items":[],"cursor":0,"hasMore":false,"contexts":[{"id":"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d","name":"W","colour":"c","schedule":[],"nudgeMinutes":4294967296,"removed":false,"version":1,"changeSeq":1}]})",
       "invalid value: integer out of range, expected u32 at line 1 column 150"},
      {R"({"items":[],"cursor":0,"hasMore":false} x)", "trailing characters at line 1 column 41"},
      {R"({"items":[],"cursor":0,"hasMore":false)", "EOF while parsing an object at line 1 column 39"},
      {R"({"items":[{"id":)", "EOF while parsing a value at line 1 column 17"},
      {R"({"items":[],"cursor":0,"hasMore":false,"x":"abc)", "EOF while parsing a string at line 1 column 48"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {"[]", "invalid type: sequence, expected struct PullPage at line 1 column 1"},
      {R"({"items":[7],"cursor":0,"hasMore":false})", "invalid type: integer, expected struct PulledItem at line 1 column 11"},
      {R"({"items":[],"cursor":0,"hasMore":false,"x":)" + std::string(8 * 1024 * 1024, '['),
       "EOF while parsing a value at line 1 column " + std::to_string(8 * 1024 * 1024 + 44)},
  };
  for (const Case& c : cases) {
    // The trace is cut because the last body holds 8 MiB of open brackets, which must end in an
    // ordinary message and not exhaust the stack.
    SCOPED_TRACE(c.text.substr(0, 160));
    EXPECT_EQ(failure(c.text), c.message);
  }
}

}  // namespace
}  // namespace tovlane::sync
