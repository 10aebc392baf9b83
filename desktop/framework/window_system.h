#pragma once
// The windowing platform as the host sees it: monitors, the pointer, and the
// web-view windows by label. Positions and sizes are physical pixels unless a
// name says logical. Every call may be made from any thread.
#include <optional>
#include <string>
#include <vector>

#include "core/base/expected.h"
#include "desktop/framework/geometry.h"
#include "desktop/framework/window_spec.h"

namespace tovlane::desktop {

template <class T>
using WindowResult = Expected<T, std::string>;  // errors are display texts

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  virtual std::vector<Monitor> monitors() = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  virtual std::optional<PhysicalPoint> pointer_position() = 0;

  virtual bool has_window(const std::string& label) = 0;
  // Creates a web-view window showing an embedded page; a label already in
  // use is an error.
  virtual WindowResult<void> create_window(const WindowSpec& spec) = 0;
  virtual WindowResult<void> show(const std::string& label) = 0;
  virtual WindowResult<void> hide(const std::string& label) = 0;
  virtual WindowResult<void> focus(const std::string& label) = 0;
  virtual WindowResult<void> close(const std::string& label) = 0;

  virtual WindowResult<bool> is_visible(const std::string& label) = 0;
  virtual WindowResult<PhysicalPoint> outer_position(const std::string& label) = 0;
  virtual WindowResult<PhysicalSize> outer_size(const std::string& label) = 0;
  virtual WindowResult<PhysicalSize> inner_size(const std::string& label) = 0;
  virtual WindowResult<double> scale_factor(const std::string& label) = 0;
  virtual WindowResult<std::optional<Monitor>> current_monitor(const std::string& label) = 0;
  virtual WindowResult<void> set_size(const std::string& label, LogicalSize size) = 0;
  virtual WindowResult<void> set_position(const std::string& label, PhysicalPoint position) = 0;
};

// The framework's text for a label that names no window.
std::string no_such_window(const std::string& label);

}  // namespace tovlane::desktop
