/*
 * Checks the Markdown export in two ways: through the facade, with confirmed records planted by
 * the fixture, and directly on the text functions. Expected documents are mostly compared as whole
 * strings, so blank lines and their order count as much as the words. Most tests pass an explicit
 * zone, which keeps the expected times independent of the machine's own; the one that uses the
 * system zone sets TZ first.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "core/list/markdown.h"
#include "core/list/testing/facade_fixture.h"
#include "core/list/testing/jump_zone.h"
#include "core/list/testing/scoped_time_zone.h"
#include "core/list/tovlane.h"
#include "core/model/command_target.h"

namespace tovlane {
namespace {

using model::Item;

Timestamp utc(const char* text) { return *Timestamp::parse_rfc3339(text); }

// The same number gives the same id, so a test can refer to a planted record again: id(0xc1) names
// the context made by context(0xc1, ...).
Uuid id(std::uint8_t first) {
  Uuid::Bytes bytes{};
  bytes[0] = first;
  bytes[15] = 0x42;
  return Uuid(bytes);
}

const FixedOffsetZone kUtc;
const FixedOffsetZone kOneHourEast(3600);

// The plumber is ranked before the milk but is completed, so it comes second. Both items have no
// context of their own and appear under "Home", which the test does not plant. Times are one hour
// ahead of the planted UTC instants: 08:07 becomes 09:07 and 07:30 becomes 08:30.
const char kWorkedExample[] =
    "# Tovlane\n"
    "\n"
    "## Home\n"
    "\n"
    "### Buy milk\n"
    "\n"
    "2 litres\n"
    "\n"
    "Next actions:\n"
    "\n"
    "- [x] Find a shop\n"
    "- [ ] Pay\n"
    "\n"
    "Notes:\n"
    "\n"
    "- 5 Mar 2025 09:07: Ask for\n"
    "  oat milk too\n"
    "\n"
    "### Call the plumber (completed)\n"
    "\n"
    "## Work\n"
    "\n"
    "### Send report\n"
    "\n"
    "Snoozed until 6 Mar 2025 08:30.\n";

const char kEmptyList[] = "# Tovlane\n\nThe list is empty.\n";

class MarkdownExport : public testing::FacadeTest {
 protected:
  Item item(std::uint8_t n, const std::string& title, const std::string& rank,
            std::optional<Uuid> context = std::nullopt) {
    Item made = confirmed_item(title, rank);
    made.id = id(n);
    // With no context given, the item is expected in the "Home" section.
    made.context_id = context;
    return made;
  }

  void context(std::uint8_t n, const std::string& name, bool removed = false) {
    model::Context made;
    made.id = id(n);
    made.name = name;
    made.colour = "sky";
    made.removed = removed;
    made.version = 1;
    insert_confirmed_context(made);
  }

  // The list of the worked example: two items at home, one at work.
  void plant_worked_example() {
    context(0xc1, "Work");
    Item milk = item(1, "Buy milk", "M");
    milk.description = "2 litres";
    milk.actions = {model::Action{id(0xa1), "Find a shop", "B", true},
                    model::Action{id(0xa2), "Pay", "C", false}};
    // The line break inside the note shows up in the expected text as an indented second line.
    milk.notes = {model::Note{id(0xb1), "Ask for\noat milk too", utc("2025-03-05T08:07:00Z")}};
    insert_confirmed_item(milk);
    Item plumber = item(2, "Call the plumber", "A");  // ranked first, listed last
    plumber.status = model::Status::Completed;
    plumber.completed_at = utc("2025-03-04T10:00:00Z");
    insert_confirmed_item(plumber);
    Item report = item(3, "Send report", "M", id(0xc1));
    report.snoozed_until = utc("2025-03-06T07:30:00Z");
    insert_confirmed_item(report);
  }

  // On failure the message is reported and an empty string returned, so the error result is not
  // dereferenced and the calling test can continue.
  std::string exported(const LocalZone& zone = kUtc) {
    auto text = list().export_markdown(zone);
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error().message());
    return text.ok() ? *text : "";
  }
};

TEST_F(MarkdownExport, WorkedExampleMatchesByteForByte) {
  plant_worked_example();
  EXPECT_EQ(exported(kOneHourEast), kWorkedExample);
  // The desktop passes the system's zone, which follows TZ.
  const testing::ScopedTimeZone one_hour_east("XYZ-1");
  // POSIX TZ strings count hours west of UTC as positive, so "XYZ-1" is one hour east and must
  // give the same text as kOneHourEast.
  EXPECT_EQ(exported(SystemLocalZone()), kWorkedExample);
}

TEST_F(MarkdownExport, PendingChangesAreExportedAsTheUserSeesThem) {
  plant_worked_example();
  // Taken before the retitle, so the final count allows for exactly one new entry, the retitle's
  // own.
  const std::size_t queued = pending_count();
  ASSERT_TRUE(list().retitle(id(3), "Send the report").ok());
  const std::string text = exported(kOneHourEast);
  EXPECT_NE(text.find("### Send the report\n"), std::string::npos) << text;
  EXPECT_EQ(pending_count(), queued + 1);  // the export itself queued nothing
}

TEST_F(MarkdownExport, TheProcessLocaleChangesNothing) {
  plant_worked_example();
  // Copied into a string because the pointer setlocale returns may be invalidated by the next
  // call.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing (scripts/setup generates it)";
  const std::string text = exported(kOneHourEast);
  // The locale belongs to the whole process, so it is put back before other tests run. If the
  // switch above fails, the locale is unchanged and the early exit leaves nothing to restore.
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(text, kWorkedExample);
}

TEST_F(MarkdownExport, AListWithoutLiveItemsIsEmpty) {
  // Emptiness is checked twice: with nothing planted, and with a context whose only item is
  // removed.
  EXPECT_EQ(exported(), kEmptyList);
  context(0xc1, "Work");
  Item removed = item(1, "Gone", "M", id(0xc1));
  removed.removed = true;
  insert_confirmed_item(removed);
  EXPECT_EQ(exported(), kEmptyList);
}

TEST_F(MarkdownExport, OnlyContextsWithItemsGetASectionInContextOrder) {
  // "zebra" is planted first and has the lower id, yet "Errands" is expected before it, so the
  // sections follow neither planting order nor id order.
  context(0xc1, "zebra");
  context(0xc2, "Errands");
  context(0xc3, "Gone", /*removed=*/true);
  insert_confirmed_item(item(1, "Feed", "M", id(0xc1)));
  insert_confirmed_item(item(2, "Stamps", "M", id(0xc2)));
  EXPECT_EQ(exported(),
            "# Tovlane\n\n## Errands\n\n### Stamps\n\n## zebra\n\n### Feed\n");

  // An item of a removed context is written under the default context.
  insert_confirmed_item(item(3, "Orphan", "M", id(0xc3)));
  EXPECT_EQ(exported(),
            "# Tovlane\n\n## Home\n\n### Orphan\n\n## Errands\n\n### Stamps\n\n## zebra\n\n"
            "### Feed\n");
}

TEST_F(MarkdownExport, TimesFollowTheZonesOffsetAtEachInstant) {
  // The clocks go forward an hour at 01:00 UTC on 30 March.
  const testing::JumpZone zone(utc("2025-03-30T01:00:00Z"), 3600, 7200);
  // The two notes are one second apart. The first is read at offset 3600 and shows 01:59, the
  // second at 7200 and shows 03:00; using one offset for the whole export would get one of them
  // wrong.
  Item noted = item(1, "Noted", "M");
  noted.notes = {model::Note{id(0xb1), "before", utc("2025-03-30T00:59:59Z")},
                 model::Note{id(0xb2), "after", utc("2025-03-30T01:00:00Z")}};
  insert_confirmed_item(noted);
  EXPECT_EQ(exported(zone),
            "# Tovlane\n\n## Home\n\n### Noted\n\nNotes:\n\n"
            "- 30 Mar 2025 01:59: before\n"
            "- 30 Mar 2025 03:00: after\n");
}

TEST_F(MarkdownExport, SnoozeLineIsForOpenItemsEvenWhenItsTimeHasPassed) {
  // The two items separate status from time: the open one keeps its snooze line although the time
  // is long past, and the completed one loses it although its time is later.
  Item past = item(1, "Past", "A");
  past.snoozed_until = utc("2000-01-01T00:00:00Z");
  insert_confirmed_item(past);
  Item done = item(2, "Done", "B");
  done.status = model::Status::Completed;
  done.snoozed_until = utc("2030-01-01T00:00:00Z");
  insert_confirmed_item(done);
  EXPECT_EQ(exported(),
            "# Tovlane\n\n## Home\n\n### Past\n\nSnoozed until 1 Jan 2000 00:00.\n\n"
            "### Done (completed)\n");
}

// The text functions on their own.

TEST(MarkdownText, OneLineJoinsWordsWithSingleSpaces) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  Buy\n\tmilk ", "Buy milk"},
      {"Buy milk", "Buy milk"},
      {" \t\r\n ", ""},
      {"", ""},
      {"a\xC2\xA0\xE2\x80\x83z", "a z"},  // no-break space and em space are white space
      {"caf\xC3\xA9 \xE2\x80\x94 bar", "caf\xC3\xA9 \xE2\x80\x94 bar"},
      {"bad\xFF byte", "bad\xFF byte"},  // malformed bytes are kept as they are
  };
  for (const auto& c : cases) EXPECT_EQ(markdown::one_line(c.in), c.out) << c.in;
}

TEST(MarkdownText, LocalWritesDayMonthYearAndMinutes) {
  // The offsets carry the date over a year's end in both directions, and 19800 adds a half hour.
  // The last case shows the padding: year 99 is written with four digits, while the day stays a
  // single digit.
  const struct {
    const char* instant;
    std::int64_t offset;
    const char* out;
  } cases[] = {
      {"2025-03-05T08:07:59Z", 3600, "5 Mar 2025 09:07"},  // seconds dropped, not rounded
      {"2025-12-31T23:30:00Z", 3600, "1 Jan 2026 00:30"},
      {"2025-01-01T00:15:00Z", -3600, "31 Dec 2024 23:15"},
      {"2025-06-15T12:00:00Z", 19800, "15 Jun 2025 17:30"},
      {"0099-07-04T05:06:00Z", 0, "4 Jul 0099 05:06"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(markdown::local(utc(c.instant), FixedOffsetZone(c.offset)), c.out) << c.instant;
  }
}

TEST(MarkdownText, ItemBlockTrimsDescriptionEndsAndIndentsNoteLines) {
  Item item;
  item.title = "Line\none";
  // The two leading spaces must survive and the white space after "second line" must go. The notes
  // below differ: they are trimmed at both ends, their further lines are indented, and a CR before
  // the line break is kept.
  item.description = "  indented\nsecond line \n\t ";
  item.actions = {model::Action{id(1), " tidy\tup ", "A", false}};
  item.notes = {model::Note{id(2), "  a\nb  ", utc("2025-03-05T08:07:00Z")},
                model::Note{id(3), "cr\r\nkept", utc("2025-03-05T08:08:00Z")}};
  std::string text;
  markdown::write_item(text, item, kUtc);
  EXPECT_EQ(text,
            "\n### Line one\n"
            "\n  indented\nsecond line\n"
            "\nNext actions:\n\n- [ ] tidy up\n"
            "\nNotes:\n\n"
            "- 5 Mar 2025 08:07: a\n  b\n"
            "- 5 Mar 2025 08:08: cr\r\n  kept\n");
}

TEST(MarkdownText, BlankDescriptionIsLeftOut) {
  Item item;
  item.title = "T";
  // Present but nothing except white space: trimming leaves it empty, so the newline that would
  // set it apart must not be written either.
  item.description = " \n\t";
  std::string text;
  markdown::write_item(text, item, kUtc);
  EXPECT_EQ(text, "\n### T\n");
}

}  // namespace
}  // namespace tovlane
