/*
 * Keeps one GTK window with one web view for each label, serves the embedded pages to them and
 * carries messages both ways. The constructor sets up the web context, page scheme and bridge
 * script that the views share; create() then builds a window, connects its signals and starts the
 * load. Calls from a page arrive in on_message and go to the bridge, whose answer returns through
 * the main thread; events go out through deliver(). The signal handlers get a raw Page pointer, so
 * a Page stays at its address in pages_ until its handlers are disconnected or its window is
 * destroyed.
 */
#include "desktop/framework/gtk/web_view_host.h"

#include <libsoup/soup.h>

#include <cstdio>
#include <optional>

#include "desktop/framework/bridge_script.h"
#include "desktop/framework/gtk/drop_point.h"
#include "desktop/framework/gtk/page_context_menu.h"
#include "desktop/framework/gtk/page_recovery.h"
#include "desktop/framework/gtk/translucent_drawing.h"
#include "desktop/framework/page_origin.h"

namespace tovlane::desktop {

// The last button press in a view, kept while the button is down.
struct ButtonPress {
  guint button = 0;
  // Screen coordinates, not the view's own: the window manager's move is started with these.
  double root_x = 0;
  double root_y = 0;
  guint32 time = 0;
};

// What the host holds for one window. Its address is the data of the signal handlers, so it lives
// behind a unique_ptr and must not be copied or moved once they are connected. The window, view
// and content pointers own nothing: GTK keeps the view in the window and the view keeps its
// content manager.
struct WebViewHost::Page {
  WebViewHost* host;
  std::string label;
  GtkWindow* window;
  WebKitWebView* view;
  WebKitUserContentManager* content;
  std::optional<ButtonPress> held{};
  std::unique_ptr<TranslucentDrawing> drawing{};  // for a transparent window
  std::unique_ptr<PageRecovery> recovery{};
};

namespace {

bool is_web_url(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

// A value that is not a string gives an empty text rather than its conversion, so a number 5 does
// not become "5". JSC hands over an allocated string, which is freed once copied.
std::string text_of(JSCValue* value) {
  if (!jsc_value_is_string(value)) return {};
  char* text = jsc_value_to_string(value);
  std::string copy(text != nullptr ? text : "");
  g_free(text);
  return copy;
}

}  // namespace

// server_ is built from options_, not from the parameter, which has been moved from by then. This
// relies on options_ being declared before server_ in the class.
WebViewHost::WebViewHost(MainThread& main_thread, Options options)
    : main_thread_(main_thread),
      options_(std::move(options)),
      server_(options_.pages, options_.security_policy) {
  // Ephemeral: the pages keep nothing on disk.
  context_ = webkit_web_context_new_ephemeral();
  // The scheme has to be known to the context before a view loads a page from it. Registered as
  // secure, its pages may use what the web platform keeps for secure origins and are not treated
  // as mixed content.
  std::string scheme(kPageScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), serve_page, this, nullptr);

  // The allow list limits the bridge script to our own origin: a foreign page in the view does not
  // get it. Injected at document start, it is there before the page's own scripts run.
  std::string own_pages = std::string(kPageOrigin) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  script_ = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
}

// The handlers are disconnected before the window is destroyed. Otherwise on_destroy would run
// inside gtk_widget_destroy and erase from pages_ while this loop walks it. It follows that closed
// handlers are not called for windows that go down with the host.
WebViewHost::~WebViewHost() {
  for (auto& [label, page] : pages_) {
    g_signal_handlers_disconnect_by_data(page->window, page.get());
    g_signal_handlers_disconnect_by_data(page->content, page.get());
    g_signal_handlers_disconnect_by_data(page->view, page.get());
    gtk_widget_destroy(GTK_WIDGET(page->window));
  }
  pages_.clear();
  webkit_user_script_unref(script_);
  g_object_unref(context_);
}

void WebViewHost::serve_page(WebKitURISchemeRequest* request, gpointer data) {
  auto* host = static_cast<WebViewHost*>(data);
  PageResponse answer = host->server_.respond(webkit_uri_scheme_request_get_uri(request));

  // g_bytes_new copies the body, so the stream can be read after `answer` has gone out of scope.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request holds what it still needs of the response and stream; these calls give up only our
  // own references.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Passes a page's call to the bridge and answers it later. The context and the script reply are
// each given a reference here, which the answering task on the main thread releases once the value
// is returned. The closure holds the MainThread and not the Page, as the window may be closed
// before the answer comes. Returning TRUE tells WebKit that the reply is taken care of.
gboolean WebViewHost::on_message(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* script_reply, gpointer data) {
  auto* page = static_cast<Page*>(data);
  WebViewHost* host = page->host;
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(script_reply);
  MainThread* main = &host->main_thread_;
  Reply reply([main, context, script_reply](bool ok, std::string json) {
    main->run([context, script_reply, envelope = reply_envelope(ok, json)] {
      JSCValue* answer = jsc_value_new_string(context, envelope.c_str());
      webkit_script_message_reply_return_value(script_reply, answer);
      g_object_unref(answer);
      webkit_script_message_reply_unref(script_reply);
      g_object_unref(context);
    });
  });

  // Null until the view has a URL; the bridge then gets an empty one.
  const char* shown = webkit_web_view_get_uri(page->view);
  if (host->bridge_ == nullptr) {
    reply.reject("The host is not ready.");
  } else {
    host->bridge_->receive(page->label, shown != nullptr ? shown : "", text_of(value), reply);
  }
  return TRUE;
}

// Decides navigations and requests for new windows; responses are left to WebKit's default. Only a
// navigation within the view can be let through, so a new window is refused even for our own page.
// For example, a clicked https link to a foreign site is ignored here and handed to open_external,
// while the same navigation started by a script without a user gesture is just ignored.
gboolean WebViewHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* page = static_cast<Page*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string url = target != nullptr ? target : "";

  bool allowed = is_own_page_url(url) || !page->host->options_.refuse_foreign_navigation;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && allowed) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Our views show our pages only; a web link the user followed opens in the
  // default browser instead.
  if (webkit_navigation_action_is_user_gesture(action) && is_web_url(url) &&
      page->host->options_.open_external)
    page->host->options_.open_external(url);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Remembers the newest press until the same button is released. With button 1 down, then 3 down,
// then 1 up, the press of button 3 stays held. Double-click events have types of their own and
// change nothing, since the plain press comes before them.
gboolean WebViewHost::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* page = static_cast<Page*>(data);
  if (event->type == GDK_BUTTON_PRESS) {
    page->held = ButtonPress{event->button, event->x_root, event->y_root, event->time};
  } else if (event->type == GDK_BUTTON_RELEASE && page->held && page->held->button == event->button) {
    page->held.reset();
  }
  return FALSE;  // the page sees every press and release
}

// Does nothing for an unknown label or when no button is held, so a call from the page that
// arrives after the release starts no move. The press is copied out because the record is cleared
// before the move begins.
void WebViewHost::begin_move_drag(const std::string& label) {
  auto found = pages_.find(label);
  if (found == pages_.end() || !found->second->held) return;
  Page& page = *found->second;
  const ButtonPress press = *page.held;
  // The window manager takes the pointer: GTK sees no release for it.
  page.held.reset();
  gtk_window_begin_move_drag(page.window, static_cast<gint>(press.button), static_cast<gint>(press.root_x),
                             static_cast<gint>(press.root_y), press.time);
}

// Windows that are not transparent have no drawing, and the call passes them by.
void WebViewHost::moving_to(const std::string& label, int x, int y, int width, int height) {
  auto found = pages_.find(label);
  if (found != pages_.end() && found->second->drawing) found->second->drawing->moving_to(x, y, width, height);
}

// Runs when the window is destroyed by the user or the program. The view and content manager are
// disconnected first, so that neither can call back with the deleted Page. The label is copied
// because erasing the entry deletes the string it came from. Handlers run last, when the label is
// free again and create() may reuse it.
void WebViewHost::on_destroy(GtkWidget*, gpointer data) {
  auto* page = static_cast<Page*>(data);
  WebViewHost* host = page->host;
  g_signal_handlers_disconnect_by_data(page->content, page);
  g_signal_handlers_disconnect_by_data(page->view, page);
  const std::string label = page->label;
  host->pages_.erase(label);  // deletes page
  // A copy: a handler may add another.
  const std::vector<ClosedHandler> handlers = host->closed_handlers_;
  for (const ClosedHandler& handler : handlers) handler(label);
}

PageRecovery::Options WebViewHost::recovery_options() const {
  // With the default patience of 10000 ms the second value is 80000 ms.
  return {options_.load_patience, 8 * options_.load_patience,
          [](const std::string& line) { std::fprintf(stderr, "Tovlane: %s\n", line.c_str()); }};
}

// Builds the window hidden, connects everything, enters the page in pages_ and only then loads and
// shows it. A label already in use fails before any widget is made, so nothing needs undoing.
WindowResult<void> WebViewHost::create(const WindowSpec& spec) {
  if (pages_.count(spec.label) != 0)
    return fail("a window with the label " + spec.label + " already exists");

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, spec.title.c_str());
  // Fractions of a point are cut off: 300.7 becomes 300.
  int width = static_cast<int>(spec.inner_size.width);
  int height = static_cast<int>(spec.inner_size.height);
  gtk_window_set_default_size(window, width, height);
  if (spec.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(spec.min_inner_size->width);
    hints.min_height = static_cast<int>(spec.min_inner_size->height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window, spec.decorated);
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_keep_above(window, spec.always_on_top);
  if (spec.all_workspaces) gtk_window_stick(window);
  gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
  gtk_window_set_focus_on_map(window, spec.focused);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_add_script(content, script_);
  // The small pages need no GPU compositing, which costs far more memory than
  // it saves time here.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Every view after the first is related to it: the pages share one web
  // process instead of one each. Each view keeps its own content manager,
  // so the bridge still knows which window called.
  WebKitWebView* related = pages_.empty() ? nullptr : pages_.begin()->second->view;
  // The first view is given context_ by name; later ones take the context over from the view they
  // are related to. Both ways every view has the page scheme registered in the constructor.
  WebKitWebView* view = WEBKIT_WEB_VIEW(
      related != nullptr
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content,
                         "settings", settings, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                         "settings", settings, nullptr));
  g_object_unref(settings);  // the view holds it
  g_object_unref(content);   // the view holds it
  // GTK 3 sizes a window that is not resizable by what its content requests and not by the default
  // size, so the view has to ask for the full size itself.
  if (!spec.resizable) gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  auto page = std::make_unique<Page>(Page{this, spec.label, window, view, content});
  if (spec.transparent) {
    // Must come before the window is realized, which showing it below does.
    page->drawing = std::make_unique<TranslucentDrawing>(window, view);
    g_signal_connect(window, "configure-event", G_CALLBACK(size_view_with_window), view);
  }
  // Connected before the channel is registered, so that no message can arrive unheard. The part
  // after "::" has to equal kBridgeChannel, or the signal is not delivered here.
  g_signal_connect(content, "script-message-with-reply-received::tovlane", G_CALLBACK(on_message), page.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeChannel, nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), page.get());
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), page.get());
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), page.get());
  g_signal_connect(view, "drag-drop", G_CALLBACK(move_drag_to_drop_point), nullptr);
  // The pointer carries a plain flag, 1 for a decorated window, and is not to be dereferenced.
  g_signal_connect(view, "context-menu", G_CALLBACK(keep_only_edit_entries),
                   GINT_TO_POINTER(spec.decorated ? 1 : 0));
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), page.get());
  page->recovery = std::make_unique<PageRecovery>(view, spec.label, page_url(spec.page), recovery_options());
  // Taken before `page` is moved from. The reference stays good because the move hands over the
  // pointer, not the object.
  PageRecovery& recovery = *page->recovery;
  pages_.emplace(spec.label, std::move(page));

  recovery.load();
  // The view is shown even in a hidden window, so showing the window later is enough to bring up
  // both.
  gtk_widget_show(GTK_WIDGET(view));
  if (spec.visible) {
    gtk_widget_show(GTK_WIDGET(window));
    if (spec.focused) gtk_window_present(window);
  }
  return {};
}

GtkWindow* WebViewHost::window(const std::string& label) const {
  auto found = pages_.find(label);
  return found == pages_.end() ? nullptr : found->second->window;
}

WebKitWebView* WebViewHost::view(const std::string& label) const {
  auto found = pages_.find(label);
  return found == pages_.end() ? nullptr : found->second->view;
}

// In the map's order, sorted by label and not by age.
std::vector<std::string> WebViewHost::labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, page] : pages_) labels.push_back(label);
  return labels;
}

// Runs kDeliverEventBody in the page as a function with `name` and `payload` as its arguments.
// Passed as values and not pasted into the script, they need no escaping; the payload arrives as
// JSON text. The URL is checked at each delivery because a view's page can change. There is no
// callback, so a failing script goes unreported.
void WebViewHost::deliver(const Page& page, const std::string& name, const std::string& payload_json) {
  const char* shown = webkit_web_view_get_uri(page.view);
  if (shown == nullptr || !is_own_page_url(shown)) return;  // never to foreign pages
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  webkit_web_view_call_async_javascript_function(page.view, kDeliverEventBody, -1, g_variant_builder_end(&args),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The name is copied into the task, as the caller's string_view may be gone when it runs.
void WebViewHost::emit_json(std::string_view name, std::string payload_json) {
  main_thread_.run([this, name = std::string(name), payload = std::move(payload_json)] {
    for (const auto& [label, page] : pages_) deliver(*page, name, payload);
  });
}

// The window is looked up when the task runs, not when the event is sent: one closed in between,
// or never created, misses the event without an error.
void WebViewHost::emit_json_to(const std::string& window, std::string_view name, std::string payload_json) {
  main_thread_.run([this, window, name = std::string(name), payload = std::move(payload_json)] {
    auto found = pages_.find(window);
    if (found != pages_.end()) deliver(*found->second, name, payload);
  });
}

}  // namespace tovlane::desktop
