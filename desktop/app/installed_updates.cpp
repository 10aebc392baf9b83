/*
 * Assembles the update platform from the configuration's update settings and version text, the
 * caller's fetcher and an exec restarter. When the running executable cannot be resolved,
 * install_target keeps its default value and the platform is returned all the same, so this
 * function reports no error of its own.
 */
#include "desktop/app/installed_updates.h"

namespace tovlane::desktop {

std::shared_ptr<updates::UpdatePlatform> installed_update_platform(const AppConfig& config,
                                                                   std::shared_ptr<updates::ReleaseFetcher> fetcher) {
  auto platform = std::make_shared<updates::UpdatePlatform>();
  platform->settings.feed_url = config.updates.endpoint;
  platform->settings.public_key = config.updates.public_key;
  platform->settings.running_version = config.version_text;
  // Resolved now: once replaced, the running file's link names a deleted file.
  if (auto executable = updates::running_executable(); executable.ok())
    platform->settings.install_target = *executable;
  platform->web_address = config.updates.web_address;
  platform->fetcher = std::move(fetcher);
  platform->restarter = std::make_shared<updates::ExecRestarter>();
  return platform;
}

}  // namespace tovlane::desktop
