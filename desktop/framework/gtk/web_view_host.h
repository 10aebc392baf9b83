#pragma once
// Web-view windows on GTK 3 and WebKitGTK: each window one WebKitWebView
// showing an embedded page from the page scheme, with the bridge installed.
// Also the event emitter: events go to every page through the bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "desktop/framework/bridge.h"
#include "desktop/framework/events.h"
#include "desktop/framework/gtk/page_recovery.h"
#include "desktop/framework/main_thread.h"
#include "desktop/framework/page_server.h"
#include "desktop/framework/window_system.h"

namespace tovlane::desktop {

class WebViewHost : public EventEmitter {
 public:
  struct Options {
    std::span<const EmbeddedFile> pages;
    std::string security_policy;
    // Opens a web link that the user followed in a page (default browser).
    std::function<void(const std::string& url)> open_external;
    // Only tests turn this off, to put a view on a foreign origin.
    bool refuse_foreign_navigation = true;
    // How long a page's load may take before its web process is started
    // again (tests shorten it).
    std::chrono::milliseconds load_patience{10000};
  };

  // Main thread, after gtk_init.
  WebViewHost(MainThread& main_thread, Options options);
  ~WebViewHost() override;
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // Calls from pages go to `bridge` (none: they are rejected).
  void set_bridge(Bridge* bridge) { bridge_ = bridge; }

  // Main thread.
  WindowResult<void> create(const WindowSpec& spec);
  GtkWindow* window(const std::string& label) const;
  WebKitWebView* view(const std::string& label) const;
  std::vector<std::string> labels() const;
  // Starts the window manager's move of the page's window from the last
  // button press in its view, while that button is still down.
  void begin_move_drag(const std::string& label);
  // Before the program moves and resizes the page's window (points).
  void moving_to(const std::string& label, int x, int y, int width, int height);

  // Adds a handler that hears each window destroyed from now on (closed by
  // the user or by the program), after it has gone. Main thread.
  void on_closed(ClosedHandler handler) { closed_handlers_.push_back(std::move(handler)); }

  void emit_json(std::string_view name, std::string payload_json) override;
  void emit_json_to(const std::string& window, std::string_view name, std::string payload_json) override;

 private:
  struct Page;
  PageRecovery::Options recovery_options() const;
  static void deliver(const Page& page, const std::string& name, const std::string& payload_json);
  static void serve_page(WebKitURISchemeRequest* request, gpointer host);
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer page);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer page);
  static void on_destroy(GtkWidget* window, gpointer page);
  static gboolean on_button(GtkWidget* view, GdkEventButton* event, gpointer page);

  MainThread& main_thread_;
  Options options_;
  PageServer server_;
  Bridge* bridge_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserScript* script_ = nullptr;
  std::map<std::string, std::unique_ptr<Page>> pages_;
  std::vector<ClosedHandler> closed_handlers_;
};

}  // namespace tovlane::desktop
