/*
 * Checks the schedule functions from the bottom up: window days and edges, then the selected
 * context, then the by-hand switch, then the next change. Most cases are rows of tables, built
 * from a few shared contexts and windows and compared as short strings so that a failure reads
 * easily. Most dates lie in or near the week of 2 June 2025. Fixed-offset zones keep the plain
 * cases independent of the machine's own zone, while the daylight cases set a named zone and use
 * the system's rules.
 */
#include "core/list/schedule.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/base/testing/case_names.h"
#include "core/list/testing/jump_zone.h"
#include "core/list/testing/scoped_time_zone.h"

namespace tovlane::schedule {
namespace {

using model::Context;
using model::ContextSwitch;

// Ids that order by their first byte.
Uuid id(std::uint8_t first) {
  // The remaining bytes are the same in each id, so the first byte alone decides the order.
  Uuid::Bytes bytes{};
  bytes[0] = first;
  bytes[15] = 0x42;
  return Uuid(bytes);
}
// The order A, B, C matters to the tie cases, where the smaller id must win.
const Uuid kA = id(1);
const Uuid kB = id(2);
const Uuid kC = id(3);

// The contexts all share one name, since selection looks at the id, the windows and the removed
// flag.
Context context(Uuid context_id, std::vector<Window> windows, bool removed = false) {
  Context c;
  c.id = context_id;
  c.name = "context";
  c.schedule = std::move(windows);
  c.removed = removed;
  return c;
}

// 2025-06-02 is a Monday; June 2 to 8 covers Monday 1 to Sunday 7.
LocalDateTime june(int day, int hour, int minute) {
  // Hours and minutes become a minute of the day: 17:30 is 17 * 60 + 30 = 1050.
  return LocalDateTime::at_minutes(Date{2025, 6, static_cast<std::uint8_t>(day)},
                                   static_cast<std::uint32_t>(hour * 60 + minute));
}

// The parse result is dereferenced unchecked, so each literal in the tables must be a valid time.
Timestamp utc(const char* text) { return *Timestamp::parse_rfc3339(text); }

// An id outside the three known ones is printed in full, so an unexpected choice still shows up in
// the failure text.
std::string name(const std::optional<Uuid>& context_id) {
  if (!context_id) return "default";
  if (*context_id == kA) return "A";
  if (*context_id == kB) return "B";
  if (*context_id == kC) return "C";
  return context_id->to_string();
}

std::string text(const std::optional<Timestamp>& instant) {
  return instant ? instant->to_rfc3339() : "none";
}

TEST(WindowTest, OnMatchesListedWeekdaysOnly) {
  const Window weekdays{{1, 2, 3, 4, 5}, "09:00", "17:00"};
  EXPECT_TRUE(on(weekdays, Date{2025, 6, 2}));   // Monday
  EXPECT_TRUE(on(weekdays, Date{2025, 6, 6}));   // Friday
  EXPECT_FALSE(on(weekdays, Date{2025, 6, 7}));  // Saturday
  // Numbers outside 1 to 7 are not wrapped round: 8 would be a Monday if they were, and this date
  // is a Monday.
  EXPECT_FALSE(on(Window{{0, 8, 9}, "09:00", "17:00"}, Date{2025, 6, 2}));
  EXPECT_TRUE(on(Window{{7}, "09:00", "17:00"}, Date{2025, 6, 8}));  // Sunday
}

TEST(WindowTest, EdgesOfOvernightAndEndOfDayWindowsFallOnTheNextDay) {
  const Date monday{2025, 6, 2};
  EXPECT_EQ(edges_on(Window{{1}, "09:00", "17:30"}, monday), (Edges{june(2, 9, 0), june(2, 17, 30)}));
  EXPECT_EQ(edges_on(Window{{1}, "22:00", "06:00"}, monday), (Edges{june(2, 22, 0), june(3, 6, 0)}));
  // An end of 00:00 is earlier than the start, so it falls on the next day. The 24:00 below
  // reaches the same midnight from a window that starts at 00:00.
  EXPECT_EQ(edges_on(Window{{1}, "22:00", "00:00"}, monday), (Edges{june(2, 22, 0), june(3, 0, 0)}));
  EXPECT_EQ(edges_on(Window{{1}, "00:00", "24:00"}, monday), (Edges{june(2, 0, 0), june(3, 0, 0)}));
  // Across the end of the year.
  EXPECT_EQ(edges_on(Window{{3}, "23:00", "01:00"}, Date{2025, 12, 31}).end,
            LocalDateTime::at_minutes(Date{2026, 1, 1}, 60));
}

// The description also names the generated test, and the test framework needs those names to be
// unique within a suite, so a new row needs its own wording.
struct ScheduledCase {
  const char* what;
  std::vector<Context> contexts;
  LocalDateTime at;
  const char* expected;
};


// The test framework finds this by argument type, so it must stay in the same namespace as the
// struct. Without it, a failure would print the raw bytes of the case.
void PrintTo(const ScheduledCase& c, std::ostream* out) { *out << c.what; }

class ScheduledTest : public ::testing::TestWithParam<ScheduledCase> {};

TEST_P(ScheduledTest, SelectsTheWindowThatBeganLatest) {
  const ScheduledCase& c = GetParam();
  EXPECT_EQ(name(scheduled(c.contexts, c.at)), c.expected) << c.what;
}

const Window kMondayDay{{1}, "09:00", "17:00"};
// Saturday is not listed, so a match on Saturday morning can come only from the occurrence that
// began on Friday.
const Window kFridayNight{{5}, "22:00", "06:00"};
// Ends exactly at midnight, which tests the exclusive end at the change of date.
const Window kMondayLate{{1}, "22:00", "00:00"};

// At 12:30 A began at 09:00 and B at 12:00, so B wins; at 13:00 B has ended and A resumes. At
// 14:30 A counts from 14:00, not 08:00, and so beats B's 12:00. The tie lists C before B to show
// that list order plays no part. On Friday at 05:00 the Friday night window has not begun, and
// Thursday is not listed. The start "7:00" lacks its leading zero and is taken as 00:00, so that
// window already runs at midnight.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduledTest,
    ::testing::Values(
        ScheduledCase{"start is inclusive", {context(kA, {kMondayDay})}, june(2, 9, 0), "A"},
        ScheduledCase{"last minute runs", {context(kA, {kMondayDay})}, june(2, 16, 59), "A"},
        ScheduledCase{"end is exclusive", {context(kA, {kMondayDay})}, june(2, 17, 0), "default"},
        ScheduledCase{"before the start", {context(kA, {kMondayDay})}, june(2, 8, 59), "default"},
        ScheduledCase{"unlisted day", {context(kA, {kMondayDay})}, june(3, 10, 0), "default"},
        ScheduledCase{"overnight starts", {context(kA, {kFridayNight})}, june(6, 22, 0), "A"},
        ScheduledCase{"overnight runs into an unlisted day", {context(kA, {kFridayNight})},
                      june(7, 5, 59), "A"},
        ScheduledCase{"overnight ends", {context(kA, {kFridayNight})}, june(7, 6, 0), "default"},
        ScheduledCase{"overnight not from Thursday", {context(kA, {kFridayNight})}, june(6, 5, 0),
                      "default"},
        ScheduledCase{"to midnight runs late", {context(kA, {kMondayLate})}, june(2, 23, 59), "A"},
        ScheduledCase{"to midnight ends at midnight", {context(kA, {kMondayLate})}, june(3, 0, 0),
                      "default"},
        ScheduledCase{"whole day", {context(kA, {Window{{1}, "00:00", "24:00"}})}, june(2, 23, 59),
                      "A"},
        ScheduledCase{"equal start and end never runs",
                      {context(kA, {Window{{1, 2, 3, 4, 5, 6, 7}, "09:00", "09:00"}})},
                      june(2, 9, 0), "default"},
        ScheduledCase{"later start beats a longer window",
                      {context(kA, {kMondayDay}), context(kB, {Window{{1}, "12:00", "13:00"}})},
                      june(2, 12, 30), "B"},
        ScheduledCase{"longer window resumes",
                      {context(kA, {kMondayDay}), context(kB, {Window{{1}, "12:00", "13:00"}})},
                      june(2, 13, 0), "A"},
        ScheduledCase{"a tie goes to the smaller id",
                      {context(kC, {kMondayDay}), context(kB, {kMondayDay})}, june(2, 10, 0), "B"},
        ScheduledCase{"a context counts its latest running window",
                      {context(kA, {Window{{1}, "08:00", "18:00"}, Window{{1}, "14:00", "15:00"}}),
                       context(kB, {Window{{1}, "12:00", "16:00"}})},
                      june(2, 14, 30), "A"},
        ScheduledCase{"yesterday's overnight window loses to today's",
                      {context(kA, {Window{{7}, "22:00", "08:00"}}),
                       context(kB, {Window{{1}, "00:00", "01:00"}})},
                      june(2, 0, 30), "B"},
        ScheduledCase{"overnight across the new year",
                      {context(kA, {Window{{3}, "22:00", "02:00"}})},
                      LocalDateTime::at_minutes(Date{2026, 1, 1}, 60), "A"},
        ScheduledCase{"a removed context is never selected",
                      {context(kA, {kMondayDay}, true)}, june(2, 10, 0), "default"},
        ScheduledCase{"days out of range never match", {context(kA, {Window{{0, 8, 9}, "00:00", "24:00"}})},
                      june(2, 10, 0), "default"},
        ScheduledCase{"an unreadable start counts as midnight",
                      {context(kA, {Window{{1}, "7:00", "09:00"}})}, june(2, 0, 0), "A"},
        ScheduledCase{"seconds are ignored", {context(kA, {kMondayDay})},
                      june(2, 16, 59).plus_seconds(59), "A"},
        ScheduledCase{"no contexts", {}, june(2, 10, 0), "default"}),
    tovlane::testing::NamedBy<&ScheduledCase::what>());

// The framework builds a new fixture for each test, so a test may change the time without
// affecting the others.
class ActiveTest : public ::testing::Test {
 protected:
  // A runs Monday 09:00 to 17:00 local; B is live with no schedule; C is gone.
  std::vector<Context> contexts{context(kA, {kMondayDay}), context(kB, {}),
                                context(kC, {kMondayDay}, true)};
  // Local time is two hours ahead of UTC, so 08:00Z is 10:00 on the local clock.
  FixedOffsetZone zone{2 * 3600};
  // Monday 10:00 local, inside A's window. Read as UTC it would be 08:00, before the window opens,
  // so an answer of A also proves that the zone was applied.
  Timestamp now = utc("2025-06-02T08:00:00Z");

  // Reads the time member when called, so a test that assigns a new time sees it in its next call.
  std::string active_with(std::optional<ContextSwitch> context_switch) {
    return name(active(contexts, context_switch, now, zone));
  }
};

TEST_F(ActiveTest, WithoutASwitchTheScheduleDecidesOnTheLocalClock) {
  EXPECT_EQ(active_with(std::nullopt), "A");
  now = utc("2025-06-02T06:30:00Z");  // 08:30 local: not yet running
  EXPECT_EQ(active_with(std::nullopt), "default");
}

// B has no windows, so B as the answer can come only from the switch. An until one second ahead is
// still in force.
TEST_F(ActiveTest, ASwitchInForceOverridesTheSchedule) {
  EXPECT_EQ(active_with(ContextSwitch{kB, std::nullopt}), "B");
  EXPECT_EQ(active_with(ContextSwitch{kB, now.plus_seconds(1)}), "B");
  // To the default context even while A's window runs.
  EXPECT_EQ(active_with(ContextSwitch{std::nullopt, std::nullopt}), "default");
}

TEST_F(ActiveTest, AnExpiredSwitchLeavesItToTheSchedule) {
  // An until equal to now has already expired; together with the one-second case above this fixes
  // the boundary exactly.
  EXPECT_EQ(active_with(ContextSwitch{kB, now}), "A");
  EXPECT_EQ(active_with(ContextSwitch{kB, now.plus_seconds(-60)}), "A");
  EXPECT_EQ(active_with(ContextSwitch{std::nullopt, now}), "A");
}

// C is removed and the other id is in no context. A's window is running at this time, so the
// expected default shows that a dead switch does not hand the choice back to the schedules.
TEST_F(ActiveTest, ASwitchToAContextThatIsGoneSelectsTheDefault) {
  EXPECT_EQ(active_with(ContextSwitch{kC, std::nullopt}), "default");
  EXPECT_EQ(active_with(ContextSwitch{id(9), std::nullopt}), "default");
}

// Both times are UTC text, and "none" stands for no change within the search range.
struct NextChangeCase {
  const char* what;
  std::vector<Context> contexts;
  const char* now;
  const char* expected;
};


void PrintTo(const NextChangeCase& c, std::ostream* out) { *out << c.what; }

class NextChangeTest : public ::testing::TestWithParam<NextChangeCase> {};

TEST_P(NextChangeTest, FindsTheFirstEdgeThatChangesTheAnswer) {
  const NextChangeCase& c = GetParam();
  // The default zone is used as UTC here, so the window times in the table can be compared
  // directly with the expected instants.
  const FixedOffsetZone utc_zone;
  EXPECT_EQ(text(next_change(c.contexts, utc(c.now), utc_zone)), c.expected) << c.what;
}

// At 10:00 A and B both began at 09:00 and A wins by id, so B's end at 12:00 changes nothing and
// the answer is 17:00. Touching windows behave alike: at 12:00 A's second window takes over from
// its first. The weekly minute has just ended at 09:01 on Wednesday 4 June, so its next start is
// one minute short of seven days away. Half a second past 09:00, A is already running and that
// start is behind, so the next edge is 17:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextChangeTest,
    ::testing::Values(
        NextChangeCase{"no contexts", {}, "2025-06-02T10:00:00Z", "none"},
        NextChangeCase{"no windows", {context(kA, {}), context(kB, {})}, "2025-06-02T10:00:00Z",
                       "none"},
        NextChangeCase{"the next start", {context(kA, {kMondayDay})}, "2025-06-02T08:00:00Z",
                       "2025-06-02T09:00:00Z"},
        NextChangeCase{"an edge at now is not a change", {context(kA, {kMondayDay})},
                       "2025-06-02T09:00:00Z", "2025-06-02T17:00:00Z"},
        NextChangeCase{"touching windows of one context make no change",
                       {context(kA, {Window{{1}, "09:00", "12:00"}, Window{{1}, "12:00", "17:00"}})},
                       "2025-06-02T10:00:00Z", "2025-06-02T17:00:00Z"},
        NextChangeCase{"an edge that keeps the answer is passed over",
                       {context(kA, {kMondayDay}), context(kB, {Window{{1}, "09:00", "12:00"}})},
                       "2025-06-02T10:00:00Z", "2025-06-02T17:00:00Z"},
        NextChangeCase{"yesterday's overnight window ends this morning",
                       {context(kA, {Window{{7}, "22:00", "06:00"}})}, "2025-06-02T03:00:00Z",
                       "2025-06-02T06:00:00Z"},
        NextChangeCase{"a removed context contributes no edges",
                       {context(kA, {Window{{1}, "10:00", "11:00"}}, true),
                        context(kB, {Window{{1}, "12:00", "13:00"}})},
                       "2025-06-02T09:00:00Z", "2025-06-02T12:00:00Z"},
        NextChangeCase{"a weekly minute is found almost a week ahead",
                       {context(kA, {Window{{3}, "09:00", "09:01"}})}, "2025-06-04T09:01:00Z",
                       "2025-06-11T09:00:00Z"},
        NextChangeCase{"a fraction past an edge waits for the next one",
                       {context(kA, {kMondayDay})}, "2025-06-02T09:00:00.5Z",
                       "2025-06-02T17:00:00Z"}),
    tovlane::testing::NamedBy<&NextChangeCase::what>());

// The search starts at 07:00 local; the window opens at 09:00 local, which is 07:00 UTC.
TEST(NextChangeZoneTest, ConvertsTheLocalEdgeToUtc) {
  const FixedOffsetZone zone(2 * 3600);
  const std::vector<Context> contexts{context(kA, {kMondayDay})};
  EXPECT_EQ(text(next_change(contexts, utc("2025-06-02T05:00:00Z"), zone)),
            "2025-06-02T07:00:00Z");
}

// There is no description field: the test name is built from the zone and the starting time, so
// that pair must differ between rows.
struct ClockChangeCase {
  const char* zone;
  Window window;  // on the Sunday the clocks change
  const char* now;
  const char* expected;
};


void PrintTo(const ClockChangeCase& c, std::ostream* out) {
  *out << c.zone << " " << c.window.start << "-" << c.window.end << " from " << c.now;
}

class NextChangeDaylightTest : public ::testing::TestWithParam<ClockChangeCase> {};

TEST_P(NextChangeDaylightTest, RepeatedEdgesTakeTheLaterAndSkippedOnesAnHourOn) {
  const ClockChangeCase& c = GetParam();
  // The system zone object takes no zone name, so the named zone must be set first and stay in
  // scope until the edge has been converted.
  testing::ScopedTimeZone tz(c.zone);
  const SystemLocalZone zone;
  const std::vector<Context> contexts{context(kA, {c.window})};
  EXPECT_EQ(text(next_change(contexts, utc(c.now), zone)), c.expected);
}

// In Berlin on 26 October 02:30 comes first at 00:30 UTC and again at 01:30 UTC, and the later one
// is expected. On 30 March the clock goes from 02:00 to 03:00, so 02:30 becomes 03:30 summer time,
// again 01:30 UTC. Dublin changes at 01:00 UTC too, but its local clock is an hour behind
// Berlin's, hence the 01:30 windows. In the last row the search begins at 23:00 local with the
// window already running, so its end is the next edge.
INSTANTIATE_TEST_SUITE_P(
    Zones, NextChangeDaylightTest,
    ::testing::Values(
        // 02:30 happens twice in Berlin on 26 October and not at all on 30 March.
        ClockChangeCase{"Europe/Berlin", Window{{7}, "02:30", "05:00"}, "2025-10-25T12:00:00Z",
                        "2025-10-26T01:30:00Z"},
        ClockChangeCase{"Europe/Berlin", Window{{7}, "02:30", "05:00"}, "2025-03-29T12:00:00Z",
                        "2025-03-30T01:30:00Z"},
        // Dublin's data has a negative saving in winter; the answers follow the wall clock.
        ClockChangeCase{"Europe/Dublin", Window{{7}, "01:30", "05:00"}, "2025-10-25T12:00:00Z",
                        "2025-10-26T01:30:00Z"},
        ClockChangeCase{"Europe/Dublin", Window{{7}, "01:30", "05:00"}, "2025-03-29T12:00:00Z",
                        "2025-03-30T01:30:00Z"},
        // The end of a window running through the repeated hour: its later 02:30.
        ClockChangeCase{"Europe/Berlin", Window{{6}, "22:00", "02:30"}, "2025-10-25T21:00:00Z",
                        "2025-10-26T01:30:00Z"}),
    [](const auto& info) { return tovlane::testing::case_name(std::string(info.param.zone) + " " + info.param.now); });

// The one-hour step that rescues a skipped time in the cases above is not enough for a two-hour
// jump. The choice would go from the default to A at the 01:30 edge, yet the result is the same
// "none" as when nothing changes.
TEST(NextChangeJumpTest, AnEdgeWithNoInstantEndsTheSearch) {
  // Clocks jump from 01:00 to 03:00: 01:30 and an hour later are both skipped,
  // and the window's end at 04:00 is not tried instead.
  const testing::JumpZone zone(utc("2025-06-02T01:00:00Z"), 0, 7200);
  const std::vector<Context> contexts{context(kA, {Window{{1}, "01:30", "04:00"}})};
  EXPECT_EQ(text(next_change(contexts, utc("2025-06-01T12:00:00Z"), zone)), "none");
}

}  // namespace
}  // namespace tovlane::schedule
