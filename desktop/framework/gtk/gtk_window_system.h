#pragma once
// The window system over GDK/GTK (X11) and the web-view host. Calls from other
// threads are carried to the main thread, and the caller waits for the answer.
#include <map>
#include <memory>

#include "desktop/framework/gtk/frame_watch.h"
#include "desktop/framework/gtk/pointer_motion_watch.h"
#include "desktop/framework/gtk/shown_watch.h"
#include "desktop/framework/gtk/web_view_host.h"
#include "desktop/framework/main_thread.h"
#include "desktop/framework/window_system.h"

namespace tovlane::desktop {

class GtkWindowSystem : public WindowSystem {
 public:
  GtkWindowSystem(MainThread& main_thread, WebViewHost& host);
  ~GtkWindowSystem() override;
  GtkWindowSystem(const GtkWindowSystem&) = delete;
  GtkWindowSystem& operator=(const GtkWindowSystem&) = delete;

  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  std::optional<PhysicalPoint> pointer_position() override;

  bool has_window(const std::string& label) override;
  WindowResult<void> create_window(const WindowSpec& spec) override;
  WindowResult<void> show(const std::string& label) override;
  WindowResult<void> hide(const std::string& label) override;
  WindowResult<void> focus(const std::string& label) override;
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

  WindowResult<void> make_panel(const std::string& label, PanelLevel level, KeyHandler on_key) override;
  bool is_panel(const std::string& label) override;
  void set_panel_frame(const std::string& label, LogicalRect frame) override;
  void show_panel(const std::string& label) override;
  WindowResult<void> start_user_move(const std::string& label) override;
  bool is_key(const std::string& label) override;
  void make_key(const std::string& label) override;

 private:
  struct Panel;
  struct PageLoadWatch;
  static void on_active_changed(GObject* window, GParamSpec*, gpointer panel);
  static void on_panel_destroyed(GtkWidget* window, gpointer panel);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer watch);
  static gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer handler);
  // The panel's window, on the main thread; null for a label that is no panel.
  GtkWindow* panel_window(const std::string& label) const;
  void forget_panel(const std::string& label);
  // Calls the handler waiting for the next change, if any. Main thread.
  void tell_next_change();
  static void on_monitors_changed(GdkScreen*, gpointer self);

  // Runs `task` with the window on the main thread; a missing label is an error.
  template <class T, class F>
  WindowResult<T> with_window(const std::string& label, F task);

  MainThread& main_;
  WebViewHost& host_;
  std::map<std::string, std::unique_ptr<Panel>> panels_;  // main thread only
  FrameWatch frames_;  // the panels' frames; main thread only
  ShownWatch shown_;  // main thread only
  PointerMotionWatch motion_;  // main thread only
  std::function<void()> next_change_;  // main thread only
  gulong monitors_handler_ = 0;
};

}  // namespace tovlane::desktop
