#include "desktop/account/start.h"

#include <cstdio>

#include "core/sync/sign_in_link.h"
#include "desktop/account/link_delivery.h"
#include "desktop/commands/account_commands.h"
#include "desktop/window/settings_window.h"

namespace tovlane::desktop::account {

namespace {

AccountClient& registered_client(App& app) { return app.state().state<AccountClient>(); }

// A delivery whose URLs do not all parse is dropped without a word.
void open_delivery(App& app, const std::vector<std::string>& delivery, LinkThreads& threads) {
  if (std::optional<std::vector<std::string>> urls = serialised_urls(delivery)) open_urls(app, *urls, threads);
}

}  // namespace

void open_urls(App& app, const std::vector<std::string>& urls, LinkThreads& threads) {
  std::size_t dropped = 0;
  for (const std::string& url : urls) {
    if (!is_sign_in_link(url)) continue;
    const LinkThreads::Started started = threads.start(url, [&app, url] {
      (void)show_settings(app);  // a window that cannot be shown does not stop the sign-in
      (void)registered_client(app).sign_in_from_link(url);  // its outcome is the client's status
    });
    if (started == LinkThreads::Started::full) ++dropped;
  }
  if (dropped == 1) {
    std::fprintf(stderr, "1 sign-in link was dropped: at most %zu sign-ins run at once and %zu wait\n",
                 threads.most(), threads.most_waiting());
  } else if (dropped > 1) {
    std::fprintf(stderr, "%zu sign-in links were dropped: at most %zu sign-ins run at once and %zu wait\n", dropped,
                 threads.most(), threads.most_waiting());
  }
}

void start(App& app, DeepLinks& links, const StartThread& start_thread) {
  // Launch links and later deliveries share one limit.
  auto threads = std::make_shared<LinkThreads>(start_thread);
  links.listen([&app, threads](const std::vector<std::string>& delivery) { open_delivery(app, delivery, *threads); });
  if (std::optional<std::vector<std::string>> launched = links.launch_urls()) {
    open_delivery(app, *launched, *threads);
  }
  start_thread([&app] { registered_client(app).run_syncs(); });
  start_thread([&app] { registered_client(app).listen(); });
}

}  // namespace tovlane::desktop::account
