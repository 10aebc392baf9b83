#pragma once
// The main panel and the wheel as floating panels: windows that float above
// the others, on every workspace, and come to the front without taking the
// keyboard focus (a click into one still focuses it). The rest of the host
// reaches them only by window label, through these calls; labels that were
// never converted are left alone, without an error.
#include <string>
#include <string_view>

#include "desktop/framework/app.h"
#include "desktop/framework/window_system.h"

namespace tovlane::desktop::panel {

// The focus events, sent to every page with true or false.
inline constexpr std::string_view kPanelFocusEvent = "panel-focus";
inline constexpr std::string_view kWheelFocusEvent = "wheel-focus";

// Turns the window into a floating panel before it is first shown; its
// active-state changes are emitted as `focus_event`, in order. A missing
// window fails with the framework's text. Main thread.
WindowResult<void> convert(App& app, const std::string& label, PanelLevel level, std::string_view focus_event);

// Moves and resizes the panel in one frame change, in logical points with a
// top-left origin. From the main thread at once; from any other thread the
// change is queued and the caller does not wait.
WindowResult<void> set_frame(App& app, const std::string& label, double x, double y, double width, double height);

// Shows the panel at the front without activating it. Main thread.
void show(App& app, const std::string& label);

// Hides the panel. Main thread.
void hide(App& app, const std::string& label);

// Whether the panel is the active window. Main thread.
bool is_key(App& app, const std::string& label);

// Gives the panel the keyboard focus (for returning it after the wheel).
void make_key_window(App& app, const std::string& label);

}  // namespace tovlane::desktop::panel
