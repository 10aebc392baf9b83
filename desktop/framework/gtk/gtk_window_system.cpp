#include "desktop/framework/gtk/gtk_window_system.h"

#include <cmath>
#include <limits>

namespace tovlane::desktop {

namespace {

int32_t to_physical(double logical, double scale) {
  double value = std::round(logical * scale);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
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
  return main_.call([&] { return host_.create(spec); });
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

WindowResult<bool> GtkWindowSystem::is_visible(const std::string& label) {
  return with_window<bool>(label, [](GtkWindow* window) -> WindowResult<bool> {
    return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window)));
  });
}

WindowResult<PhysicalPoint> GtkWindowSystem::outer_position(const std::string& label) {
  return with_window<PhysicalPoint>(label, [](GtkWindow* window) -> WindowResult<PhysicalPoint> {
    double scale = window_scale(window);
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (native != nullptr) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(native, &frame);
      return PhysicalPoint{to_physical(frame.x, scale), to_physical(frame.y, scale)};
    }
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    return PhysicalPoint{to_physical(x, scale), to_physical(y, scale)};
  });
}

WindowResult<PhysicalSize> GtkWindowSystem::outer_size(const std::string& label) {
  return with_window<PhysicalSize>(label, [](GtkWindow* window) -> WindowResult<PhysicalSize> {
    double scale = window_scale(window);
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    int width = 0;
    int height = 0;
    if (native != nullptr) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(native, &frame);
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
  return with_window<void>(label, [size](GtkWindow* window) -> WindowResult<void> {
    int width = static_cast<int>(std::lround(size.width));
    int height = static_cast<int>(std::lround(size.height));
    // A window that cannot be resized by the user keeps its size through its
    // content's size request.
    if (!gtk_window_get_resizable(window)) {
      GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
      if (content != nullptr) gtk_widget_set_size_request(content, width, height);
    }
    gtk_window_resize(window, width, height);
    return {};
  });
}

WindowResult<void> GtkWindowSystem::set_position(const std::string& label, PhysicalPoint position) {
  return with_window<void>(label, [position](GtkWindow* window) -> WindowResult<void> {
    double scale = window_scale(window);
    gtk_window_move(window, static_cast<int>(std::lround(position.x / scale)),
                    static_cast<int>(std::lround(position.y / scale)));
    return {};
  });
}

}  // namespace tovlane::desktop
