#pragma once
// A window system held in memory, for tests and the test host: monitors and
// the pointer are set by the test; windows record what was asked of them.
// Handlers hear a change on the thread that made it, which stands for the
// main thread: the test host makes its changes there.
#include <map>
#include <mutex>

#include "desktop/framework/window_system.h"

namespace tovlane::desktop {

class MemoryWindowSystem : public WindowSystem {
 public:
  struct Window {
    WindowSpec spec;
    bool visible = false;
    bool focused = false;
    PhysicalPoint position;
    LogicalSize size;
    double scale = 1.0;
    int created = 0;  // serial number of creation, from 1
    std::optional<PanelLevel> panel;  // set once the window is a panel
    int conversions = 0;
    int raised = 0;  // times a hidden panel was shown at the front
    int user_moves = 0;  // moves handed to the window manager
  };

  void set_monitors(std::vector<Monitor> monitors, size_t primary = 0);
  void set_pointer(std::optional<PhysicalPoint> pointer);
  // Moves the pointer without telling anyone, as a warp onto a window that
  // another one covers does on X: nothing waiting for a change hears it.
  void warp_pointer(std::optional<PhysicalPoint> pointer);
  // Whether moves can be heard (on X: XInput 2). Without, a handler waiting
  // for the next change is called back at once, as the X11 window system
  // does then.
  void hear_moves(bool hear);
  // As a window manager's frame: ordinary windows (not panels) get a title
  // bar this many physical pixels tall above their page.
  void decorate(uint32_t title_bar);
  // What the test can see of a window, if it exists.
  std::optional<Window> window(const std::string& label);
  // As the user clicking into a window, or into another one: the panels'
  // handlers hear the change.
  void activate(const std::optional<std::string>& label);
  // As the user asking to close the window (Alt+F4): its close-request
  // handler hears it, or, without one, it closes.
  WindowResult<void> request_close(const std::string& label);
  // The window's page loads anew, as after its web process ended.
  WindowResult<void> load_page_again(const std::string& label);

  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  std::optional<PhysicalPoint> pointer_position() override;

  bool has_window(const std::string& label) override;
  WindowResult<void> create_window(const WindowSpec& spec) override;
  WindowResult<void> show(const std::string& label) override;
  WindowResult<void> hide(const std::string& label) override;
  WindowResult<void> focus(const std::string& label) override;
  // Also as the user closing the window: the closed handlers hear it.
  WindowResult<void> close(const std::string& label) override;
  void on_window_closed(ClosedHandler handler) override;
  WindowResult<void> on_close_request(const std::string& label, CloseRequestHandler handler) override;
  WindowResult<void> on_page_loading(const std::string& label, std::function<void()> handler) override;

  void on_shown_or_hidden(std::function<void()> handler) override;
  void notify_next_change(std::function<void()> once) override;
  WindowResult<bool> is_visible(const std::string& label) override;
  WindowResult<PhysicalPoint> outer_position(const std::string& label) override;
  WindowResult<PhysicalSize> outer_size(const std::string& label) override;
  WindowResult<PhysicalSize> inner_size(const std::string& label) override;
  WindowResult<double> scale_factor(const std::string& label) override;
  WindowResult<std::optional<Monitor>> current_monitor(const std::string& label) override;
  WindowResult<void> set_size(const std::string& label, LogicalSize size) override;
  WindowResult<void> set_position(const std::string& label, PhysicalPoint position) override;
  WindowResult<void> start_user_move(const std::string& label) override;

  WindowResult<void> make_panel(const std::string& label, PanelLevel level, KeyHandler on_key) override;
  bool is_panel(const std::string& label) override;
  void set_panel_frame(const std::string& label, LogicalRect frame) override;
  void show_panel(const std::string& label) override;
  bool is_key(const std::string& label) override;
  void make_key(const std::string& label) override;

 private:
  template <class T, class F>
  WindowResult<T> with_window(const std::string& label, F task);
  // Calls the shown-or-hidden handlers, then the next-change one; never
  // under the lock.
  void tell_shown_or_hidden();
  void tell_next_change();

  std::mutex mutex_;
  std::vector<Monitor> monitors_;
  size_t primary_ = 0;
  std::optional<PhysicalPoint> pointer_;
  std::map<std::string, Window> windows_;
  std::map<std::string, KeyHandler> key_handlers_;  // per panel
  std::vector<ClosedHandler> closed_handlers_;
  std::vector<std::function<void()>> shown_handlers_;
  std::function<void()> next_change_;
  bool hear_moves_ = true;
  uint32_t title_bar_ = 0;
  std::map<std::string, CloseRequestHandler> close_request_handlers_;  // per window
  std::map<std::string, std::function<void()>> page_loading_handlers_;  // per window
  int created_ = 0;
};

}  // namespace tovlane::desktop
