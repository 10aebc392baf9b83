#include "desktop/framework/gtk/translucent_drawing.h"

#include <cmath>
#include <optional>
#include <vector>

#include "desktop/framework/gtk/window_shape.h"

// Last: the X11 headers define macros that clash with other headers.
#include <gdk/gdkx.h>
#include <X11/extensions/shape.h>

namespace tovlane::desktop {

namespace {

// Where the window is shaped, the page draws over the colour of its own
// frames (grey 900), so that its translucent fills look as they do on a
// dark desktop and no colour of another kind shows at their edges.
constexpr GdkRGBA kBackdrop{24 / 255.0, 24 / 255.0, 27 / 255.0, 1};

// How long the drawing rests before a snapshot confirms the outline: a few
// frames, past the draw a snapshot itself brings.
constexpr guint kConfirmAfterMs = 120;

// How long the page rests, after changes inside its outline alone, before
// the outline is read again all the same: longer than a caret blinks, or
// a focused field would have its page read twice a second.
constexpr guint kConfirmAtRestAfterMs = 1500;

// How far inside the outline a change must lie to leave it as it is: past
// the pixels an edge blends (the page is drawn at full precision, the
// outline read from a picture).
constexpr int kOutlineEdgePixels = 2;

// Sets the window's bounding shape on the X server: `runs`, or no shape at all.
void set_x_shape(GtkWindow* window, const std::vector<ShapeRun>* runs) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native == nullptr || !GDK_IS_X11_WINDOW(native)) return;
  Display* display = GDK_WINDOW_XDISPLAY(native);
  const Window xid = GDK_WINDOW_XID(native);
  if (runs == nullptr) {
    XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  std::vector<XRectangle> rects;
  rects.reserve(runs->size());
  for (const ShapeRun& run : *runs)
    rects.push_back({static_cast<short>(run.x), static_cast<short>(run.y), static_cast<unsigned short>(run.width), 1});
  // The runs come row by row, left to right, one row high: banded.
  XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                          YXBanded);
}

// The page's picture as the view shows it: over the backdrop, pixel for
// pixel. None for a picture of another number of pixels.
cairo_surface_t* over_backdrop(cairo_surface_t* image, int width, int height) {
  if (cairo_image_surface_get_width(image) != width || cairo_image_surface_get_height(image) != height) return nullptr;
  double scale_x = 1;
  double scale_y = 1;
  cairo_surface_get_device_scale(image, &scale_x, &scale_y);
  cairo_surface_t* shown = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(shown);
  gdk_cairo_set_source_rgba(cr, &kBackdrop);
  cairo_paint(cr);
  cairo_scale(cr, scale_x, scale_y);  // undoes the picture's own scale
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  return shown;
}

}  // namespace

TranslucentDrawing::TranslucentDrawing(GtkWindow* window, WebKitWebView* view)
    : window_(GTK_WINDOW(g_object_ref(window))),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window))))
    gtk_widget_set_visual(GTK_WIDGET(window), visual);
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  render_on_backdrop();
  // After the view's own handler: what it drew is in the target then.
  g_signal_connect_after(view, "draw", G_CALLBACK(on_drawn), this);
  g_signal_connect(view, "size-allocate", G_CALLBACK(on_resized), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configured), this);
  g_signal_connect_after(window, "realize", G_CALLBACK(on_realized), this);
}

TranslucentDrawing::~TranslucentDrawing() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  if (confirm_timer_ != 0) g_source_remove(confirm_timer_);
  stop_waiting_for_drawing();
  // A snapshot on its way reports cancelled, and leaves this object alone.
  if (snapshot_ != nullptr) {
    g_cancellable_cancel(snapshot_);
    g_object_unref(snapshot_);
  }
  g_object_unref(view_);
  g_object_unref(window_);
}

void TranslucentDrawing::render_on_backdrop() {
  // The view renders in software whether or not a compositor runs: with
  // one, hardware acceleration would cost the app and its web process far
  // more memory than the small pages are worth. WebKitGTK 2.50's software
  // path blends each partial update over the previous frame wherever the
  // page's pixels are not opaque, so the window is shaped over an opaque
  // backdrop with a compositor too: only there does every update cover what
  // was drawn before.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_web_view_set_background_color(view_, &kBackdrop);
}

// Nothing shows until the page's drawing is known.
void TranslucentDrawing::clear_shape() {
  outline_.reset();
  shape_ = std::vector<ShapeRun>();
  set_x_shape(window_, &*shape_);
}

void TranslucentDrawing::on_realized(GtkWidget*, gpointer data) {
  static_cast<TranslucentDrawing*>(data)->clear_shape();
}

void TranslucentDrawing::on_resized(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* self = static_cast<TranslucentDrawing*>(data);
  if (allocation->width == self->width_ && allocation->height == self->height_) return;
  self->width_ = allocation->width;
  self->height_ = allocation->height;
  self->resized_since_outline_ = true;
  self->keep_outline_in_place();
  // The old shape stays until a picture at the new size brings the new
  // one: without any, the window would vanish for a moment and a click
  // would fall through to the window below. The view draws at its new size
  // in this frame, with what it has of the page then; the picture is taken
  // at that draw (a draw while a picture is on its way would ask for
  // another), or once the frame is painted, should the view not draw.
  self->read_after_drawing();
}

void TranslucentDrawing::read_after_drawing() {
  if (frame_clock_ != nullptr) return;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view_));
  if (clock == nullptr) {
    take_snapshot();
    return;
  }
  frame_clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
  g_signal_connect(frame_clock_, "after-paint", G_CALLBACK(on_frame_painted), this);
  gdk_frame_clock_request_phase(frame_clock_, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

// Whether a picture was waiting for the view to draw; it waits no longer.
bool TranslucentDrawing::stop_waiting_for_drawing() {
  if (frame_clock_ == nullptr) return false;
  g_signal_handlers_disconnect_by_data(frame_clock_, this);
  g_clear_object(&frame_clock_);
  return true;
}

void TranslucentDrawing::on_frame_painted(GdkFrameClock*, gpointer data) {
  auto* self = static_cast<TranslucentDrawing*>(data);
  if (self->stop_waiting_for_drawing()) self->take_snapshot();
}

gboolean TranslucentDrawing::on_configured(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<TranslucentDrawing*>(data);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(self->window_));
  self->configured_ = GdkPoint{event->x * scale, event->y * scale};
  // The window's new size comes here before its view is given it.
  if (event->width != self->outline_place_.width || event->height != self->outline_place_.height)
    self->resized_since_outline_ = true;
  self->keep_outline_in_place();
  return FALSE;
}

// A move alone carries the page along with the window, and its outline
// with it. A move that comes with a resize leaves the outline's pixels
// where the window's corner went, and the page is laid out anew: until its
// outline is read, the window keeps the old one both there and where it was.
void TranslucentDrawing::keep_outline_in_place() {
  if (!outline_) return;
  if (!resized_since_outline_) {
    if (configured_) outline_place_.corner = *configured_;
    return;
  }
  std::vector<ShapeOffset> offsets{{0, 0}};
  const GdkPoint was = outline_place_.corner;
  for (const std::optional<GdkPoint>& corner : {configured_, heading_})
    if (corner) offsets.push_back({was.x - corner->x, was.y - corner->y});
  set_shape(joined_copies(*outline_, offsets));
}

void TranslucentDrawing::moving_to(int x, int y, int width, int height) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  heading_ = GdkPoint{x * scale, y * scale};
  if (width != outline_place_.width || height != outline_place_.height) resized_since_outline_ = true;
  keep_outline_in_place();
}

void TranslucentDrawing::set_shape(std::vector<ShapeRun> runs) {
  if (shape_ && *shape_ == runs) return;
  shape_ = std::move(runs);
  set_x_shape(window_, &*shape_);
}

gboolean TranslucentDrawing::on_drawn(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<TranslucentDrawing*>(data);
  // A reading on its way may be of the page before what this draw shows.
  const std::optional<GdkRectangle> news = self->shown_.take(GTK_WIDGET(self->view_), cr, self->snapshot_ == nullptr);
  if (self->stop_waiting_for_drawing())
    self->take_snapshot();
  else if (news && self->outline_holds(*news))
    self->confirm_at_rest();
  else if (news)
    self->take_snapshot();
  return FALSE;
}

// A page's pixels can only fall out of its outline where what lies
// beneath them all (its frame, a button of the wheel) changes, and that
// changes its edge too. So a change well inside the outline (a hovered
// row, a button lit, a caret) leaves the outline as it is: reading it
// would cost a whole repaint of the page and of the view for each.
bool TranslucentDrawing::outline_holds(const GdkRectangle& changed) const {
  if (!outline_ || resized_since_outline_ || shape_ != outline_) return false;
  return holds_with_margin(*outline_, ShapeArea{changed.x, changed.y, changed.width, changed.height},
                           kOutlineEdgePixels);
}

// The outline is read once the page has rested after changes inside it,
// should a page ever change what lies beneath without its edge.
void TranslucentDrawing::confirm_at_rest() {
  if (confirm_timer_ != 0 && !confirming_at_rest_) return;  // a confirmation comes sooner
  confirm_later(kConfirmAtRestAfterMs);
  confirming_at_rest_ = true;
}

void TranslucentDrawing::take_snapshot(bool confirming) {
  if (!gtk_widget_get_mapped(GTK_WIDGET(view_))) return;
  if (snapshot_ != nullptr) {
    snapshot_again_ = true;
    return;
  }
  confirming_ = confirming;
  snapshot_ = g_cancellable_new();
  webkit_web_view_get_snapshot(view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND,
                               snapshot_, on_snapshot, this);
}

void TranslucentDrawing::on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  cairo_surface_t* image = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  if (cancelled) {  // its owner may be gone
    if (image != nullptr) cairo_surface_destroy(image);
    return;
  }
  auto* self = static_cast<TranslucentDrawing*>(data);
  g_clear_object(&self->snapshot_);
  // A picture from before a resize is no news of what the view shows now:
  // the next draw (at the new size) looks again.
  if (image == nullptr || !self->apply(image)) self->shown_.forget();
  if (image != nullptr) cairo_surface_destroy(image);
  if (self->snapshot_again_) {
    self->snapshot_again_ = false;
    // The view may have drawn, while the picture was on its way, just the
    // page the picture shows (its update for a resize often comes then): a
    // second picture would read the same. It counts as read, confirmed
    // later as any reading is.
    if (self->shown_.shows_read())
      self->confirm_later(kConfirmAfterMs);
    else
      self->take_snapshot();
  } else if (!self->confirming_) {
    self->confirm_later(kConfirmAfterMs);
  }
}

// (Re)starts the wait for the drawing to rest.
void TranslucentDrawing::confirm_later(guint after_ms) {
  if (confirm_timer_ != 0) g_source_remove(confirm_timer_);
  confirm_timer_ = g_timeout_add(after_ms, on_settled, this);
  confirming_at_rest_ = false;
}

gboolean TranslucentDrawing::on_settled(gpointer data) {
  auto* self = static_cast<TranslucentDrawing*>(data);
  self->confirm_timer_ = 0;
  self->confirming_at_rest_ = false;
  // A snapshot on its way confirms by itself, and starts the wait again.
  if (self->snapshot_ == nullptr) self->take_snapshot(true);
  return G_SOURCE_REMOVE;
}

bool TranslucentDrawing::apply(cairo_surface_t* image) {
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  // The picture comes in device pixels; a device scale on it, where set,
  // says how many make a point.
  double scale_x = 1;
  double scale_y = 1;
  cairo_surface_get_device_scale(image, &scale_x, &scale_y);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  if (scale_x == 1 && scale_y == 1) scale_x = scale_y = scale;
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(view_));
  const int height = gtk_widget_get_allocated_height(GTK_WIDGET(view_));
  if (std::lround(cairo_image_surface_get_width(image) / scale_x) != width ||
      std::lround(cairo_image_surface_get_height(image) / scale_y) != height)
    return false;
  outline_ = opaque_runs(image, width * scale, height * scale);
  outline_place_ = Place{configured_.value_or(GdkPoint{}), gtk_widget_get_allocated_width(GTK_WIDGET(window_)),
                         gtk_widget_get_allocated_height(GTK_WIDGET(window_))};
  resized_since_outline_ = false;
  heading_.reset();
  set_shape(*outline_);
  shown_.read(over_backdrop(image, width * scale, height * scale));
  return true;
}

}  // namespace tovlane::desktop
