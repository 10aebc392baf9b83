#include "desktop/framework/gtk/gtk_window_system.h"

#include <cmath>
#include <limits>
#include <utility>

#include "desktop/framework/gtk/frame_extents.h"

// Last: the X11 headers define macros that clash with other headers.
#include <gdk/gdkx.h>

namespace tovlane::desktop {

namespace {

// X11 carries window positions and sizes in 16 bits.
constexpr int64_t kMinCoordinate = std::numeric_limits<int16_t>::min();
constexpr int64_t kMaxCoordinate = std::numeric_limits<int16_t>::max();

int coordinate(double logical) { return static_cast<int>(saturating_round(logical, kMinCoordinate, kMaxCoordinate)); }
int extent(double logical) { return static_cast<int>(saturating_round(logical, 1, kMaxCoordinate)); }

// A window that cannot be resized by the user keeps its size through its
// content's size request, so the request follows every size set.
void resize(GtkWindow* window, int width, int height) {
  if (!gtk_window_get_resizable(window)) {
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
    if (content != nullptr) gtk_widget_set_size_request(content, width, height);
  }
  gtk_window_resize(window, width, height);
}

// A panel has exactly the size it is given. GTK sizes a window that is not
// resizable by its content's natural size, which for a web view is the
// page's last layout, so such a window would never shrink: the panel is
// resizable for GTK and held at its size by equal minimum and maximum hints
// (which also keep the user from resizing it).
void fix_size(GtkWindow* window, int width, int height) {
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  if (content != nullptr) gtk_widget_set_size_request(content, width, height);
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  const auto which = static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE);
  gtk_window_set_geometry_hints(window, nullptr, &hints, which);
  gtk_window_resize(window, width, height);
  // GTK passes the hints on only at its next resize; a shown panel needs
  // them now, for the request below.
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native != nullptr && gtk_widget_get_visible(GTK_WIDGET(window))) gdk_window_set_geometry_hints(native, &hints, which);
}

PhysicalRect physical_rect(const GdkRectangle& rect, double scale) {
  return {{to_physical(rect.x, scale), to_physical(rect.y, scale)},
          {static_cast<uint32_t>(to_physical(rect.width, scale)),
           static_cast<uint32_t>(to_physical(rect.height, scale))}};
}

Monitor describe(GdkMonitor* monitor) {
  double scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle frame;
  GdkRectangle work;
  gdk_monitor_get_geometry(monitor, &frame);
  gdk_monitor_get_workarea(monitor, &work);
  Monitor described;
  if (const char* model = gdk_monitor_get_model(monitor)) described.name = model;
  described.frame = physical_rect(frame, scale);
  described.work_area = physical_rect(work, scale);
  described.scale = scale;
  return described;
}

double window_scale(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

// What makes a window a panel for the window manager. A window manager drops
// the states of a window it withdraws (openbox puts it back on one
// workspace), so every show from hidden sets them again.
void set_panel_states(GtkWindow* window) {
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_stick(window);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window))) {
    // GTK passes on only changes of its own flags.
    gdk_window_set_skip_taskbar_hint(native, TRUE);
    gdk_window_set_skip_pager_hint(native, TRUE);
  }
}

}  // namespace

template <class T, class F>
WindowResult<T> GtkWindowSystem::with_window(const std::string& label, F task) {
  return main_.call([&]() -> WindowResult<T> {
    GtkWindow* window = host_.window(label);
    if (window == nullptr) return fail(no_such_window(label));
    return task(window);
  });
}

std::vector<Monitor> GtkWindowSystem::monitors() {
  return main_.call([] {
    std::vector<Monitor> all;
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      all.push_back(describe(gdk_display_get_monitor(display, i)));
    return all;
  });
}

std::optional<Monitor> GtkWindowSystem::primary_monitor() {
  return main_.call([]() -> std::optional<Monitor> {
    GdkMonitor* primary = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (primary == nullptr) return std::nullopt;
    return describe(primary);
  });
}

std::optional<PhysicalPoint> GtkWindowSystem::pointer_position() {
  return main_.call([]() -> std::optional<PhysicalPoint> {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer == nullptr) return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    double scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1.0;
    return PhysicalPoint{to_physical(x, scale), to_physical(y, scale)};
  });
}

bool GtkWindowSystem::has_window(const std::string& label) {
  return main_.call([&] { return host_.window(label) != nullptr; });
}

WindowResult<void> GtkWindowSystem::create_window(const WindowSpec& spec) {
  return main_.call([&]() -> WindowResult<void> {
    auto created = host_.create(spec);
    if (created.ok()) shown_.watch(host_.window(spec.label));
    return created;
  });
}

WindowResult<void> GtkWindowSystem::start_user_move(const std::string& label) {
  return main_.call([&]() -> WindowResult<void> {
    if (host_.window(label) == nullptr) return fail(no_such_window(label));
    host_.begin_move_drag(label);
    return {};
  });
}

WindowResult<void> GtkWindowSystem::show(const std::string& label) {
  return with_window<void>(label, [](GtkWindow* window) -> WindowResult<void> {
    gtk_widget_show(GTK_WIDGET(window));
    return {};
  });
}

WindowResult<void> GtkWindowSystem::hide(const std::string& label) {
  return with_window<void>(label, [](GtkWindow* window) -> WindowResult<void> {
    gtk_widget_hide(GTK_WIDGET(window));
    return {};
  });
}

WindowResult<void> GtkWindowSystem::focus(const std::string& label) {
  return with_window<void>(label, [](GtkWindow* window) -> WindowResult<void> {
    gtk_window_present(window);
    return {};
  });
}

WindowResult<void> GtkWindowSystem::close(const std::string& label) {
  return with_window<void>(label, [](GtkWindow* window) -> WindowResult<void> {
    gtk_widget_destroy(GTK_WIDGET(window));
    return {};
  });
}

void GtkWindowSystem::on_window_closed(ClosedHandler handler) {
  main_.call([&] { host_.on_closed(std::move(handler)); });
}

gboolean GtkWindowSystem::on_delete(GtkWidget*, GdkEvent*, gpointer handler) {
  (*static_cast<CloseRequestHandler*>(handler))();
  return TRUE;  // GTK would destroy the window otherwise
}

// What a view's load watch keeps: whether the page has finished a load, so
// that the first load (still under way when the watch starts) is not taken
// for a page loading anew.
struct GtkWindowSystem::PageLoadWatch {
  std::function<void()> handler;
  bool loaded = false;
};

void GtkWindowSystem::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* watch = static_cast<PageLoadWatch*>(data);
  if (event == WEBKIT_LOAD_FINISHED) watch->loaded = true;
  if (event == WEBKIT_LOAD_STARTED && watch->loaded) watch->handler();
}

WindowResult<void> GtkWindowSystem::on_page_loading(const std::string& label, std::function<void()> handler) {
  return main_.call([&]() -> WindowResult<void> {
    WebKitWebView* view = host_.view(label);
    if (view == nullptr) return fail(no_such_window(label));
    g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(on_load_changed), nullptr);
    // The connection owns the watch: it goes with the view or the next one.
    const char* shown = webkit_web_view_get_uri(view);
    auto* watch = new PageLoadWatch{std::move(handler),
                                    shown != nullptr && *shown != '\0' && !webkit_web_view_is_loading(view)};
    g_signal_connect_data(
        view, "load-changed", G_CALLBACK(on_load_changed), watch,
        [](gpointer data, GClosure*) { delete static_cast<PageLoadWatch*>(data); }, static_cast<GConnectFlags>(0));
    return {};
  });
}

WindowResult<void> GtkWindowSystem::on_close_request(const std::string& label, CloseRequestHandler handler) {
  return with_window<void>(label, [&](GtkWindow* window) -> WindowResult<void> {
    g_signal_handlers_disconnect_matched(window, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(on_delete), nullptr);
    // The connection owns the handler: it goes with the window or the next one.
    auto* kept = new CloseRequestHandler(std::move(handler));
    g_signal_connect_data(
        window, "delete-event", G_CALLBACK(on_delete), kept,
        [](gpointer data, GClosure*) { delete static_cast<CloseRequestHandler*>(data); },
        static_cast<GConnectFlags>(0));
    return {};
  });
}

void GtkWindowSystem::on_shown_or_hidden(std::function<void()> handler) {
  main_.call([&] { shown_.on_change(std::move(handler)); });
}

void GtkWindowSystem::notify_next_change(std::function<void()> once) {
  main_.call([&] {
    next_change_ = std::move(once);
    // Without XInput 2 a move would go unheard: the caller hears at once
    // that something may have changed, and looks again.
    if (!motion_.available()) return tell_next_change();
    motion_.arm([this] { tell_next_change(); });
  });
}

void GtkWindowSystem::tell_next_change() {
  if (!next_change_) return;
  std::function<void()> once = std::exchange(next_change_, nullptr);
  motion_.disarm();
  once();
}

void GtkWindowSystem::on_monitors_changed(GdkScreen*, gpointer self) {
  static_cast<GtkWindowSystem*>(self)->tell_next_change();
}

WindowResult<bool> GtkWindowSystem::is_visible(const std::string& label) {
  return with_window<bool>(label, [](GtkWindow* window) -> WindowResult<bool> {
    return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window)));
  });
}

WindowResult<PhysicalPoint> GtkWindowSystem::outer_position(const std::string& label) {
  return with_window<PhysicalPoint>(label, [this](GtkWindow* window) -> WindowResult<PhysicalPoint> {
    double scale = window_scale(window);
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (native != nullptr) {
      const GdkRectangle frame = frames_.frame(window);
      return PhysicalPoint{to_physical(frame.x, scale), to_physical(frame.y, scale)};
    }
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    return PhysicalPoint{to_physical(x, scale), to_physical(y, scale)};
  });
}

WindowResult<PhysicalSize> GtkWindowSystem::outer_size(const std::string& label) {
  return with_window<PhysicalSize>(label, [this](GtkWindow* window) -> WindowResult<PhysicalSize> {
    // A window yet to show has no frame: its size includes the one the
    // window manager will give it, so that it can be placed by all of it.
    learn_frame_extents(window);
    double scale = window_scale(window);
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    int width = 0;
    int height = 0;
    if (native != nullptr) {
      const GdkRectangle frame = frames_.frame(window);
      width = frame.width;
      height = frame.height;
    } else {
      gtk_window_get_size(window, &width, &height);
    }
    return PhysicalSize{static_cast<uint32_t>(to_physical(width, scale)),
                        static_cast<uint32_t>(to_physical(height, scale))};
  });
}

WindowResult<PhysicalSize> GtkWindowSystem::inner_size(const std::string& label) {
  return with_window<PhysicalSize>(label, [](GtkWindow* window) -> WindowResult<PhysicalSize> {
    double scale = window_scale(window);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    return PhysicalSize{static_cast<uint32_t>(to_physical(width, scale)),
                        static_cast<uint32_t>(to_physical(height, scale))};
  });
}

WindowResult<double> GtkWindowSystem::scale_factor(const std::string& label) {
  return with_window<double>(label, [](GtkWindow* window) -> WindowResult<double> {
    return window_scale(window);
  });
}

WindowResult<std::optional<Monitor>> GtkWindowSystem::current_monitor(const std::string& label) {
  return with_window<std::optional<Monitor>>(
      label, [](GtkWindow* window) -> WindowResult<std::optional<Monitor>> {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
        if (native == nullptr) return std::optional<Monitor>();
        GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_display_get_default(), native);
        if (monitor == nullptr) return std::optional<Monitor>();
        return std::optional<Monitor>(describe(monitor));
      });
}

WindowResult<void> GtkWindowSystem::set_size(const std::string& label, LogicalSize size) {
  return with_window<void>(label, [this, &label, size](GtkWindow* window) -> WindowResult<void> {
    frames_.forget(window);
    if (panel_window(label) != nullptr) {
      fix_size(window, extent(size.width), extent(size.height));
    } else {
      resize(window, extent(size.width), extent(size.height));
    }
    return {};
  });
}

WindowResult<void> GtkWindowSystem::set_position(const std::string& label, PhysicalPoint position) {
  return with_window<void>(label, [this, position](GtkWindow* window) -> WindowResult<void> {
    frames_.forget(window);
    double scale = window_scale(window);
    gtk_window_move(window, coordinate(position.x / scale), coordinate(position.y / scale));
    return {};
  });
}

// --- floating panels -----------------------------------------------------------

// How long a focus request of ours waits for X to confirm it before the
// panel is reported as it stands: a window manager may refuse the request.
constexpr guint kFocusConfirmMs = 1000;

struct GtkWindowSystem::Panel {
  GtkWindowSystem* owner;
  std::string label;
  GtkWindow* window;
  KeyHandler on_key;
  bool key = false;  // at the last report
  gulong active_handler = 0;
  gulong destroy_handler = 0;
  guint confirm_source = 0;  // waiting for X to confirm a focus request

  void report(bool now_key) {
    if (now_key == key) return;
    key = now_key;
    on_key(now_key);
  }

  // A request reported ahead of X is corrected unless X has confirmed it
  // by the time given.
  void expect_confirmation() {
    stop_waiting();
    confirm_source = g_timeout_add(kFocusConfirmMs, [](gpointer data) -> gboolean {
      auto* panel = static_cast<Panel*>(data);
      panel->confirm_source = 0;
      panel->report(gtk_window_is_active(panel->window));
      return G_SOURCE_REMOVE;
    }, this);
  }

  void stop_waiting() {
    if (confirm_source != 0) g_source_remove(std::exchange(confirm_source, 0));
  }
};

GtkWindowSystem::GtkWindowSystem(MainThread& main_thread, WebViewHost& host) : main_(main_thread), host_(host) {
  shown_.on_change([this] { tell_next_change(); });
  frames_.on_any_change([this] { tell_next_change(); });
  monitors_handler_ = g_signal_connect(gdk_screen_get_default(), "monitors-changed", G_CALLBACK(on_monitors_changed), this);
}

GtkWindowSystem::~GtkWindowSystem() {
  g_signal_handler_disconnect(gdk_screen_get_default(), monitors_handler_);
  for (auto& [label, panel] : panels_) {
    panel->stop_waiting();
    g_signal_handler_disconnect(panel->window, panel->active_handler);
    g_signal_handler_disconnect(panel->window, panel->destroy_handler);
  }
}

void GtkWindowSystem::on_active_changed(GObject* window, GParamSpec*, gpointer data) {
  static_cast<Panel*>(data)->report(gtk_window_is_active(GTK_WINDOW(window)));
}

void GtkWindowSystem::on_panel_destroyed(GtkWidget*, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  panel->owner->forget_panel(panel->label);  // deletes panel
}

void GtkWindowSystem::forget_panel(const std::string& label) {
  auto found = panels_.find(label);
  if (found == panels_.end()) return;
  Panel& panel = *found->second;
  panel.stop_waiting();
  g_signal_handler_disconnect(panel.window, panel.active_handler);
  g_signal_handler_disconnect(panel.window, panel.destroy_handler);
  panels_.erase(found);
}

GtkWindow* GtkWindowSystem::panel_window(const std::string& label) const {
  auto found = panels_.find(label);
  return found == panels_.end() ? nullptr : found->second->window;
}

WindowResult<void> GtkWindowSystem::make_panel(const std::string& label, PanelLevel, KeyHandler on_key) {
  return with_window<void>(label, [&](GtkWindow* window) -> WindowResult<void> {
    forget_panel(label);
    // Both levels are the "above" layer on X11; the type hint keeps the
    // panel out of the window manager's task switching.
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_decorated(window, FALSE);
    set_panel_states(window);
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_accept_focus(window, TRUE);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    gtk_window_set_resizable(window, TRUE);
    fix_size(window, width, height);

    frames_.watch(window);  // the pointer tick asks for its frame 25 times a second
    auto panel = std::make_unique<Panel>(Panel{this, label, window, std::move(on_key)});
    panel->key = gtk_window_is_active(window);
    panel->active_handler = g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), panel.get());
    panel->destroy_handler = g_signal_connect(window, "destroy", G_CALLBACK(on_panel_destroyed), panel.get());
    panels_[label] = std::move(panel);
    return {};
  });
}

bool GtkWindowSystem::is_panel(const std::string& label) {
  return main_.call([&] { return panel_window(label) != nullptr; });
}

void GtkWindowSystem::set_panel_frame(const std::string& label, LogicalRect frame) {
  main_.run([this, label, frame] {
    GtkWindow* window = panel_window(label);
    if (window == nullptr) return;
    const int width = extent(frame.width);
    const int height = extent(frame.height);
    const int x = coordinate(frame.x);
    const int y = coordinate(frame.y);
    frames_.forget(window);
    host_.moving_to(label, x, y, width, height);
    fix_size(window, width, height);
    gtk_window_move(window, x, y);
    // GTK may ask the window manager for the new position and the new size
    // one after the other; a tall panel moved low before it shrinks would
    // then be pushed back on screen. One request with both avoids that.
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (native != nullptr && gtk_widget_get_visible(GTK_WIDGET(window))) gdk_window_move_resize(native, x, y, width, height);
  });
}

// Closes the tooltip a window's web view shows, or is about to show: GTK
// asks the widget under the pointer again and finds none there. The view
// turns its tooltips on again with the next one its page gives.
static void close_tooltip(GtkWindow* window) {
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
  if (view == nullptr || !gtk_widget_get_has_tooltip(view)) return;
  gtk_widget_set_has_tooltip(view, FALSE);
  gtk_widget_trigger_tooltip_query(view);
}

void GtkWindowSystem::show_panel(const std::string& label) {
  main_.call([&] {
    GtkWindow* window = panel_window(label);
    // A shown panel keeps its place: the main panel's own mode changes
    // never cover the wheel.
    if (window == nullptr || gtk_widget_get_visible(GTK_WIDGET(window))) return;
    set_panel_states(window);
    // Never gtk_window_present: that would activate the panel.
    gtk_widget_show(GTK_WIDGET(window));
    gdk_window_raise(gtk_widget_get_window(GTK_WIDGET(window)));
    // What opened the panel (the wheel spot under the pointer) may have a
    // tooltip coming: it would show over the panel it describes.
    for (auto& [other, panel] : panels_)
      if (panel->window != window) close_tooltip(panel->window);
  });
}

bool GtkWindowSystem::is_key(const std::string& label) {
  return main_.call([&] {
    GtkWindow* window = panel_window(label);
    return window != nullptr && gtk_window_is_active(window);
  });
}

void GtkWindowSystem::make_key(const std::string& label) {
  main_.call([&] {
    auto found = panels_.find(label);
    if (found == panels_.end()) return;
    GtkWindow* window = found->second->window;
    // Presenting maps the window: a hidden panel must stay hidden.
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) return;
    // With the server's time the window manager lets the request through.
    gtk_window_present_with_time(window, gdk_x11_get_server_time(gtk_widget_get_window(GTK_WIDGET(window))));
    // The X server tells the window only later: a caller that reports what
    // follows (the wheel's closing) must not get ahead of the focus.
    found->second->report(true);
    if (!gtk_window_is_active(window)) found->second->expect_confirmation();
  });
}

}  // namespace tovlane::desktop
