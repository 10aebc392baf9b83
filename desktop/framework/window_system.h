#pragma once
// The windowing platform as the host sees it: monitors, the pointer, and the
// web-view windows by label. Positions and sizes are physical pixels unless a
// name says logical. Every call may be made from any thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/expected.h"
#include "desktop/framework/geometry.h"
#include "desktop/framework/window_spec.h"

namespace tovlane::desktop {

template <class T>
using WindowResult = Expected<T, std::string>;  // errors are display texts

// How high a floating panel floats: the main panel at the status-window
// level, the wheel at the pop-up-menu level above it. X11 has one "above"
// layer for both; there the panel shown last is on top.
enum class PanelLevel { status, pop_up_menu };

// Hears a panel become the active window (true) or stop being it (false).
using KeyHandler = std::function<void(bool key)>;
// Hears a window go, with its label.
using ClosedHandler = std::function<void(const std::string& label)>;
// Hears the user or the window manager ask to close a window (Alt+F4, a
// close button).
using CloseRequestHandler = std::function<void()>;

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
  // Adds a handler that hears every window that closes from now on, whether
  // the user closed it or close() did, on the main thread once it has gone.
  virtual void on_window_closed(ClosedHandler handler) = 0;
  // From now on a close request leaves the window as it is and `handler`
  // hears it instead, on the main thread; a later call replaces the handler.
  // A window without one closes when asked. A missing window is an error.
  virtual WindowResult<void> on_close_request(const std::string& label, CloseRequestHandler handler) = 0;
  // From now on `handler` hears, on the main thread, each time the window's
  // page starts loading anew after a finished load: everything the page held
  // is gone then. The first load is not heard. A later call replaces the
  // handler. A missing window is an error.
  virtual WindowResult<void> on_page_loading(const std::string& label, std::function<void()> handler) = 0;

  // Adds a handler that hears, on the main thread, every time a window is
  // shown or hidden from now on.
  virtual void on_shown_or_hidden(std::function<void()> handler) = 0;
  // Calls `once`, on the main thread, at the first change after this call of
  // what the pointer tick reads: the pointer moving, a window shown, hidden,
  // moved or resized, the monitors. A later call replaces one not yet called.
  virtual void notify_next_change(std::function<void()> once) = 0;
  virtual WindowResult<bool> is_visible(const std::string& label) = 0;
  virtual WindowResult<PhysicalPoint> outer_position(const std::string& label) = 0;
  virtual WindowResult<PhysicalSize> outer_size(const std::string& label) = 0;
  virtual WindowResult<PhysicalSize> inner_size(const std::string& label) = 0;
  virtual WindowResult<double> scale_factor(const std::string& label) = 0;
  virtual WindowResult<std::optional<Monitor>> current_monitor(const std::string& label) = 0;
  virtual WindowResult<void> set_size(const std::string& label, LogicalSize size) = 0;
  virtual WindowResult<void> set_position(const std::string& label, PhysicalPoint position) = 0;
  // Hands the window to the window manager to be moved by the mouse button
  // that was pressed in it and is still down; with no button down (the
  // click is over) nothing happens.
  virtual WindowResult<void> start_user_move(const std::string& label) = 0;

  // Floating panels, by window label (the panel registry). A window becomes
  // a panel in place, before it is first shown: undecorated, above ordinary
  // windows, on every workspace, outside the taskbar and pager, never
  // focused by being shown, yet focused by a click. `on_key` hears each
  // change of its active state on the main thread, in order. Converting a
  // label again replaces the earlier conversion and its handler.
  virtual WindowResult<void> make_panel(const std::string& label, PanelLevel level, KeyHandler on_key) = 0;
  virtual bool is_panel(const std::string& label) = 0;
  // The calls below leave a label that is no panel alone, without an error.
  // Sets the frame in logical points (top-left origin): at once on the main
  // thread, else queued without waiting.
  virtual void set_panel_frame(const std::string& label, LogicalRect frame) = 0;
  // Shows a hidden panel at the front of its level without activating it,
  // with the hints of its conversion. A panel shown already stays where it
  // is in the stacking order (the wheel stays above the main panel).
  virtual void show_panel(const std::string& label) = 0;
  // Whether the panel is the active window; false for no panel.
  virtual bool is_key(const std::string& label) = 0;
  // Makes a shown panel the active window; a hidden one stays hidden. Its
  // `on_key` hears true before this returns, ahead of anything the caller
  // reports next; the window system's own later report of the same change is
  // not repeated. A request the window manager refuses is reported back as
  // false once the window system has waited in vain for it to take effect.
  virtual void make_key(const std::string& label) = 0;
};

// The framework's text for a label that names no window.
std::string no_such_window(const std::string& label);

}  // namespace tovlane::desktop
