#pragma once
// Brings a view's page back when its web process fails it: when the process
// ends (crashed, killed) the page loads again in a new one, and a load that
// does not finish in time ends its process so that it starts again. Without
// this, a page whose process died stays blank for good and its window
// (shown only once the page asks) never appears: seen at start-up on a
// loaded machine, where the web process vanished after the page's first
// commit and WebKit never said so.
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

namespace tovlane::desktop {

class PageRecovery {
 public:
  struct Options {
    // How long a load may take before its process is ended; doubled at
    // each try in a row, so that a slow machine is not kept from loading.
    std::chrono::milliseconds load_patience{10000};
    std::chrono::milliseconds most_patience{80000};
    // Where to say what happened (a line, without its end).
    std::function<void(const std::string& line)> report;
  };

  // Follows `view`, which shows `url` under the name `label`, for its life.
  PageRecovery(WebKitWebView* view, std::string label, std::string url, Options options);
  ~PageRecovery();
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

  // Loads the page, watching the load from the request on: a process that
  // never answers never reports the load's start.
  void load();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_load_overdue(gpointer self);
  void watch_load();
  void stop_watching();

  // Ends in a row without a load finished between them: past this many the
  // page itself is taking its process down, and trying again would only
  // do it again.
  static constexpr int kMostEndsInARow = 3;

  WebKitWebView* view_;
  std::string label_;
  std::string url_;
  Options options_;
  std::chrono::milliseconds patience_;
  guint overdue_timer_ = 0;
  int ends_in_a_row_ = 0;
  bool ending_overdue_ = false;  // its end is reported already
};

}  // namespace tovlane::desktop
