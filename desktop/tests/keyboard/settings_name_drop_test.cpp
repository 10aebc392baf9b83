// The settings page in WebKitGTK, text dragged from another window into a
// nearly full name field: the name stays whole and only the dragged text is
// cut to the room left.
#include "desktop/tests/drag_source.h"
#include "desktop/tests/keyboard/keyboard_test_support.h"

namespace tovlane::desktop {
namespace {

using testing::run_script;

class SettingsNameDropInWebKit : public testing::KeyboardPageTest {};

TEST_F(SettingsNameDropInWebKit, ADropIntoANearlyFullNameKeepsTheNameWhole) {
  ASSERT_NO_FATAL_FAILURE(start_in_language("en_GB.UTF-8"));
  WebKitWebView* view = open_focused("settings", "settings.html", {560, 720});
  const std::string field = R"(document.querySelector('input[aria-label="New context"]'))";
  const std::string name = "abcdefghij0123456789abcdefghij01234567";  // 38 units: room for two
  // Typed as the user types, so that the page holds the name as its own.
  ASSERT_TRUE(wait_in_page(view, "const f = " + field + "; f?.focus(); return document.activeElement === f;"))
      << page_text(view);
  ASSERT_NO_FATAL_FAILURE(press({"ctrl+a"}));
  std::string command = "xdotool type --delay 5 " + name;
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(wait_in_page(view, "return " + field + ".value === '" + name + "';")) << page_text(view);

  // Onto the field's middle, from the view's top-left corner.
  const nlohmann::json box = run_script(view, "const r = " + field +
                                                  ".getBoundingClientRect(); return [Math.round(r.x + r.width / 2), "
                                                  "Math.round(r.y + r.height / 2)];");
  ASSERT_TRUE(box.is_array()) << box;
  testing::DragSource source(40, 40, {{"text/plain", "DROPPED"}});
  ASSERT_TRUE(testing::drag_and_drop(source, view, box[0].get<int>(), box[1].get<int>()));

  ASSERT_TRUE(wait_in_page(view, "return " + field + ".value.length === 40;")) << run_script(view, "return " + field + ".value;");
  const std::string text = run_script(view, "return " + field + ".value;").get<std::string>();
  const auto at = text.find("DR");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(0, at) + text.substr(at + 2), name) << text;
  keep_picture(view, "settings", "settings-name-drop.png");
}

}  // namespace
}  // namespace tovlane::desktop
