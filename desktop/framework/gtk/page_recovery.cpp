#include "desktop/framework/gtk/page_recovery.h"

#include <algorithm>
#include <utility>

namespace tovlane::desktop {

namespace {

std::string seconds(std::chrono::milliseconds duration) {
  return std::to_string((duration.count() + 500) / 1000) + " s";
}

std::string reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it used too much memory";
    default:
      return "it was ended";
  }
}

}  // namespace

PageRecovery::PageRecovery(WebKitWebView* view, std::string label, std::string url, Options options)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      label_(std::move(label)),
      url_(std::move(url)),
      options_(std::move(options)),
      patience_(options_.load_patience) {
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
}

PageRecovery::~PageRecovery() {
  stop_watching();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

void PageRecovery::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    self->watch_load();
  } else if (event == WEBKIT_LOAD_FINISHED) {
    self->stop_watching();
    self->patience_ = self->options_.load_patience;
    self->ends_in_a_row_ = 0;
    self->ending_overdue_ = false;
  }
}

// Every view sharing the process hears its end, and each loads its own page.
void PageRecovery::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  // The end asked for by an overdue load: that load has started again.
  if (std::exchange(self->ending_overdue_, false)) return;
  self->stop_watching();
  if (++self->ends_in_a_row_ > kMostEndsInARow) {
    self->options_.report("the " + self->label_ + " page's web process ended (" + reason_text(reason) +
                          ") again before the page loaded; the page stays blank");
    return;
  }
  self->options_.report("the " + self->label_ + " page's web process ended (" + reason_text(reason) +
                        "); loading the page again");
  self->load();
}

gboolean PageRecovery::on_load_overdue(gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  self->overdue_timer_ = 0;
  self->options_.report("the " + self->label_ + " page did not load within " + seconds(self->patience_) +
                        "; starting its web process again");
  self->patience_ = std::min(self->patience_ * 2, self->options_.most_patience);
  // Ending the process also ends a connection to one that has vanished
  // without WebKit noticing. WebKit may or may not report that end (not
  // for a process it never saw launched): the load starts again here.
  self->ending_overdue_ = true;
  webkit_web_view_terminate_web_process(self->view_);
  self->load();
  return G_SOURCE_REMOVE;
}

void PageRecovery::watch_load() {
  stop_watching();
  overdue_timer_ = g_timeout_add(static_cast<guint>(patience_.count()), on_load_overdue, this);
}

void PageRecovery::stop_watching() {
  if (overdue_timer_ != 0) g_source_remove(overdue_timer_);
  overdue_timer_ = 0;
}

void PageRecovery::load() {
  webkit_web_view_load_uri(view_, url_.c_str());
  watch_load();
}

}  // namespace tovlane::desktop
