#pragma once
// The update platform of the running app: the configuration's feed and
// key, the running executable as the install target, restart by exec.
#include <memory>

#include "desktop/app/config.h"
#include "desktop/updates/updates.h"

namespace tovlane::desktop {

std::shared_ptr<updates::UpdatePlatform> installed_update_platform(const AppConfig& config,
                                                                   std::shared_ptr<updates::ReleaseFetcher> fetcher);

}  // namespace tovlane::desktop
