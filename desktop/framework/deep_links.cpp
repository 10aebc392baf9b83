/*
 * Passes each delivery of URLs to the registered listeners.
 */
#include "desktop/framework/deep_links.h"

namespace tovlane::desktop {

void DeepLinks::listen(Listener listener) {
  std::lock_guard hold(mutex_);
  listeners_.push_back(std::move(listener));
}

void DeepLinks::deliver(const std::vector<std::string>& urls) {
  std::vector<Listener> listeners;
  {
    std::lock_guard hold(mutex_);
    // Copied so that a listener may call listen without deadlocking on mutex_.
    listeners = listeners_;
  }
  for (const Listener& listener : listeners) listener(urls);
}

}  // namespace tovlane::desktop
