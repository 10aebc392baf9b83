#include "desktop/account/start.h"

#include <thread>

#include "core/sync/sign_in_link.h"
#include "desktop/account/link_delivery.h"
#include "desktop/commands/account_commands.h"
#include "desktop/window/settings_window.h"

namespace tovlane::desktop::account {

namespace {

AccountClient& registered_client(App& app) { return app.state().state<AccountClient>(); }

// A delivery whose URLs do not all parse is dropped without a word.
void open_delivery(App& app, const std::vector<std::string>& delivery, const StartThread& start_thread) {
  if (std::optional<std::vector<std::string>> urls = serialised_urls(delivery)) open_urls(app, *urls, start_thread);
}

}  // namespace

void start_detached(std::function<void()> body) { std::thread(std::move(body)).detach(); }

void open_urls(App& app, const std::vector<std::string>& urls, const StartThread& start_thread) {
  for (const std::string& url : urls) {
    if (!is_sign_in_link(url)) continue;
    start_thread([&app, url] {
      (void)show_settings(app);  // a window that cannot be shown does not stop the sign-in
      (void)registered_client(app).sign_in_from_link(url);  // its outcome is the client's status
    });
  }
}

void start(App& app, DeepLinks& links, const StartThread& start_thread) {
  links.listen([&app, start_thread](const std::vector<std::string>& delivery) {
    open_delivery(app, delivery, start_thread);
  });
  if (std::optional<std::vector<std::string>> launched = links.launch_urls()) {
    open_delivery(app, *launched, start_thread);
  }
  start_thread([&app] { registered_client(app).run_syncs(); });
  start_thread([&app] { registered_client(app).listen(); });
}

}  // namespace tovlane::desktop::account
