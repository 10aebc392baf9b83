#pragma once
// What a web-view window is made of. The defaults are the framework's
// defaults for every property a window does not set.
#include <optional>
#include <string>

#include "desktop/framework/geometry.h"

namespace tovlane::desktop {

struct WindowSpec {
  std::string label;  // how the window is found again
  std::string page;   // an embedded page, e.g. "settings.html"
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool visible = true;
  bool focused = true;  // take the focus when first shown
  bool decorated = true;
  bool resizable = true;
  bool transparent = false;
  bool always_on_top = false;
  bool all_workspaces = false;
  bool skip_taskbar = false;
};

}  // namespace tovlane::desktop
