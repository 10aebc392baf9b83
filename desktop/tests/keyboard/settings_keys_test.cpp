// The settings page in WebKitGTK typed into as a user types: the schedule's
// time fields and the shortcut recorder.
#include "core/model/schedule_window.h"
#include "desktop/tests/keyboard/keyboard_test_support.h"

namespace tovlane::desktop {
namespace {

using testing::run_script;
using testing::spin_until;

class SettingsKeysInWebKit : public testing::KeyboardPageTest {
 protected:
  WebKitWebView* open_settings() { return open_focused("settings", "settings.html", {560, 720}); }

  // Focuses the control the user would Tab to, once the page shows it.
  static void focus(WebKitWebView* view, const std::string& selector) {
    ASSERT_TRUE(wait_in_page(view, "const control = document.querySelector('" + selector +
                                       "'); control?.focus(); return !!control && document.activeElement === control;"))
        << selector;
  }

  // Waits for a `schedule_context` call with these hours: what reached the
  // host (the page sends one for each commit).
  bool schedule_sent(const std::string& start, const std::string& end) {
    return spin_until([&] {
      for (const auto& call : calls) {
        if (call.name != "schedule_context") continue;
        const auto& windows = call.args["schedule"];
        if (windows.size() == 1 && windows[0]["start"] == start && windows[0]["end"] == end) return true;
      }
      return false;
    });
  }
};

struct TypedTime {
  const char* lang;
  const char* field;
  std::vector<std::string> keys;  // the field's segments, then Tab out of it
  const char* start;
  const char* end;
};

void PrintTo(const TypedTime& typed, std::ostream* out) { *out << typed.lang << " " << typed.field; }

class SettingsTimeFieldsInWebKit : public SettingsKeysInWebKit, public ::testing::WithParamInterface<TypedTime> {};

// Each locale shows its own clock in the field; the page always gets
// 24-hour HH:MM.
TEST_P(SettingsTimeFieldsInWebKit, ATypedTimeReachesTheHostAsTwentyFourHourText) {
  const TypedTime& typed = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_in_language(typed.lang));
  {
    auto list = lists->list->lock();  // the default context has no hours of its own
    ASSERT_TRUE(list.ok());
    ASSERT_TRUE((*list)->create_context("Work").ok());
  }
  record_only({"schedule_context"});
  WebKitWebView* view = open_settings();
  const std::string add_hours = R"([...document.querySelectorAll("button")].find((b) => b.textContent === "Add hours"))";
  ASSERT_TRUE(wait_in_page(view, "return !!" + add_hours + ";")) << page_text(view);
  run_script(view, add_hours + ".click();");
  ASSERT_TRUE(schedule_sent("09:00", "17:30"));

  ASSERT_NO_FATAL_FAILURE(focus(view, std::string("input[aria-label=\"") + typed.field + "\"]"));
  ASSERT_NO_FATAL_FAILURE(press(typed.keys));
  EXPECT_TRUE(schedule_sent(typed.start, typed.end))
      << run_script(view, R"(return [...document.querySelectorAll('input[aria-label$=" time"]')].map((f) => f.value);)");
  const std::string field = typed.field;
  keep_picture(view, "settings",
               std::string("settings-time-fields-") + typed.lang + "-" + field.substr(0, field.find(' ')) + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    Locales, SettingsTimeFieldsInWebKit,
    ::testing::Values(
        // hour, minute, AM/PM: 2:03 PM
        TypedTime{"en_US.UTF-8", "Start time", {"2", "Tab", "3", "Tab", "p", "Tab"}, "14:03", "17:30"},
        // the end is typed as 24-hour text, whatever the locale's clock
        TypedTime{"en_GB.UTF-8", "End time", {"ctrl+a", "1", "8", "colon", "0", "4", "Tab"}, "09:00", "18:04"},
        // or as the start field beside it shows times in this locale
        TypedTime{"en_US.UTF-8", "End time", {"ctrl+a", "5", "colon", "4", "5", "space", "P", "M", "Tab"}, "09:00",
                  "17:45"}),
    [](const auto& info) {
      std::string field = info.param.field;
      return std::string(info.param.lang).substr(0, 5) + "_" + field.substr(0, field.find(' '));
    });

class SettingsEndOfDayInWebKit : public SettingsKeysInWebKit {};

// No time field holds 24:00: the end field shows a stored end of the day
// and takes it again when typed.
TEST_F(SettingsEndOfDayInWebKit, AnEndOf2400ShowsAndCanBeTypedAgain) {
  ASSERT_NO_FATAL_FAILURE(start_in_language("en_US.UTF-8"));
  {
    auto list = lists->list->lock();
    ASSERT_TRUE(list.ok());
    Uuid late = *(*list)->create_context("Late");
    ASSERT_TRUE((*list)->schedule_context(late, {schedule::Window{{5}, "22:00", "24:00"}}).ok());
  }
  record_only({"schedule_context"});
  WebKitWebView* view = open_settings();
  const std::string end = R"(document.querySelector('input[aria-label="End time"]'))";
  ASSERT_TRUE(wait_in_page(view, "return " + end + "?.value === '24:00';")) << page_text(view);
  EXPECT_NE(page_text(view).find("22:00 to 24:00"), std::string::npos) << page_text(view);
  keep_picture(view, "settings", "settings-end-of-day.png");

  ASSERT_NO_FATAL_FAILURE(focus(view, R"(input[aria-label="End time"])"));
  ASSERT_NO_FATAL_FAILURE(press({"ctrl+a", "2", "3", "colon", "0", "0", "Tab"}));
  ASSERT_TRUE(schedule_sent("22:00", "23:00"));
  ASSERT_NO_FATAL_FAILURE(focus(view, R"(input[aria-label="End time"])"));
  ASSERT_NO_FATAL_FAILURE(press({"ctrl+a", "2", "4", "colon", "0", "0", "Tab"}));
  EXPECT_TRUE(schedule_sent("22:00", "24:00"));
}

class SettingsShortcutInWebKit : public SettingsKeysInWebKit {};

// WebKitGTK may leave `metaKey` unset while Super is held; the recorder
// reads Super either way.
TEST_F(SettingsShortcutInWebKit, SuperWithALetterIsRecordedAsSuper) {
  ASSERT_NO_FATAL_FAILURE(start_in_language("en_GB.UTF-8"));
  WebKitWebView* view = open_settings();
  ASSERT_NO_FATAL_FAILURE(focus(view, R"(button[aria-label="Change the show or hide shortcut"])"));
  ASSERT_NO_FATAL_FAILURE(press({"Return"}));
  ASSERT_EQ(wait_for_call("pause_toggle_shortcut"), (nlohmann::json{{"paused", true}}));

  ASSERT_NO_FATAL_FAILURE(press({"super+k"}));
  EXPECT_EQ(wait_for_call("set_toggle_shortcut"), (nlohmann::json{{"accelerator", "super+KeyK"}}));
}

}  // namespace
}  // namespace tovlane::desktop
