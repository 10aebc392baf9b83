/*
 * Passes opened URLs to the registered listeners and gives each sign-in link a detached thread
 * that shows the settings and then signs in.
 */
#include "desktop/app/deep_links.h"

#include <thread>

#include "core/sync/sign_in_link.h"
#include "desktop/window/settings_window.h"

namespace tovlane::desktop {

void DeepLinks::listen(Listener listener) {
  std::lock_guard hold(mutex_);
  listeners_.push_back(std::move(listener));
}

void DeepLinks::deliver(const std::vector<std::string>& urls) {
  // Calling a copy outside the lock lets a listener call listen() without deadlock; the newcomer
  // first hears the next delivery.
  std::vector<Listener> listeners;
  {
    std::lock_guard hold(mutex_);
    listeners = listeners_;
  }
  for (const Listener& listener : listeners) listener(urls);
}

void open_urls(App& app, const std::vector<std::string>& urls, const SignInFromLink& sign_in) {
  for (const std::string& url : urls) {
    if (!is_sign_in_link(url)) continue;
    // The thread copies url and sign_in but refers to app, which must outlive it.
    std::thread([&app, url, sign_in] {
      (void)show_settings(app);  // a window that cannot be shown does not stop the sign-in
      if (sign_in) sign_in(app, url);
    }).detach();
  }
}

}  // namespace tovlane::desktop
