// The wheel's "Pick…" field in WebKitGTK: a moment typed into it, as a user
// types it, is the moment the item is snoozed until.
#include <ctime>

#include "desktop/tests/keyboard/keyboard_test_support.h"

namespace tovlane::desktop {
namespace {

using testing::run_script;
using testing::spin_until;

// The local moment as the page sends it: UTC text with milliseconds.
std::string utc_text(int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  const std::time_t moment = std::mktime(&local);
  std::tm utc{};
  gmtime_r(&moment, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

class WheelPickInWebKit : public testing::KeyboardPageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_in_language("en_US.UTF-8"));
    record_only({"snooze_item"});
    auto list = lists->list->lock();
    ASSERT_TRUE(list.ok());
    auto added = (*list)->add("Call the plumber", std::nullopt, false, std::nullopt);
    ASSERT_TRUE(added.ok());
    item_id = added->to_string();
  }

  // Shows the wheel for the item: "wheel-open" again until the page, which
  // may not listen yet when the first one goes out, draws it.
  void open_wheel(WebKitWebView* view) {
    const nlohmann::json opening = {{"itemId", item_id}, {"x", 200}, {"y", 260}, {"up", true}};
    const auto drawn = [&] { return run_script(view, R"(return !!document.querySelector('[aria-label="Snooze"]');)") == true; };
    for (int attempt = 0; attempt < 15 && !drawn(); ++attempt) {
      app->events().emit("wheel-open", opening);
      spin_until(drawn, std::chrono::seconds(1));
    }
    ASSERT_TRUE(drawn()) << page_text(view);
  }

  std::string item_id;
};

TEST_F(WheelPickInWebKit, AMomentTypedSegmentBySegmentIsTheOneSnoozedUntil) {
  WebKitWebView* view = open_focused("wheel", "wheel.html", {400, 400});
  ASSERT_NO_FATAL_FAILURE(open_wheel(view));

  // The keyboard's way in: the "Snooze" entry, then "Pick…".
  run_script(view, R"(document.querySelector('[aria-label="Snooze"]').focus();)");
  ASSERT_NO_FATAL_FAILURE(press({"Return"}));
  ASSERT_TRUE(wait_in_page(view, R"(
    const pick = [...document.querySelectorAll("button")].find((b) => b.textContent === "Pick…");
    pick?.focus();
    return !!pick && document.activeElement === pick;)"));
  ASSERT_NO_FATAL_FAILURE(press({"Return"}));
  ASSERT_TRUE(wait_in_page(view, R"(return document.activeElement?.getAttribute("aria-label") === "Snooze until";)"));
  const std::string shown = run_script(view, R"(return document.activeElement.value;)").get<std::string>();
  ASSERT_EQ(shown.size(), 16u) << shown;  // tomorrow 09:00, "YYYY-MM-DDTHH:MM"
  const int year = std::stoi(shown.substr(0, 4)) + 1;

  // The engine draws the field as segments (month/day/year, hour:minute
  // AM/PM here) that take digits; Tab and the arrows move between them and
  // Up steps a segment on.
  ASSERT_NO_FATAL_FAILURE(press({"3", "Tab", "7", "Tab", "Up", "Tab", "8", "Tab", "5", "Tab", "p"}));
  const std::string typed = std::to_string(year) + "-03-07T20:05";
  ASSERT_TRUE(wait_in_page(view, "return document.activeElement.value === '" + typed + "';"))
      << run_script(view, "return document.activeElement.value;");
  ASSERT_TRUE(wait_in_page(view, R"(
    return [...document.querySelectorAll("button")].some((b) => b.textContent === "Snooze" && !b.disabled);)"));
  keep_picture(view, "wheel", "wheel-snooze-picked-webkit.png");

  ASSERT_NO_FATAL_FAILURE(press({"Return"}));
  const nlohmann::json sent = wait_for_call("snooze_item");
  EXPECT_EQ(sent, (nlohmann::json{{"id", item_id}, {"until", utc_text(year, 3, 7, 20, 5)}}));
}

}  // namespace
}  // namespace tovlane::desktop
