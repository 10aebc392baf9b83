#pragma once
// `Sharing`: usage reporting's state for the life of the process, registered
// once by usage::start and never replaced.
#include <atomic>
#include <memory>

#include "desktop/usage/device.h"
#include "desktop/usage/sender.h"
#include "desktop/usage/usage_body.h"

namespace tovlane::desktop::usage {

struct Sharing {
  Sharing(std::shared_ptr<Sender> client, std::shared_ptr<std::atomic<bool>> enabled_switch, Origin from)
      : http_client(std::move(client)), enabled(std::move(enabled_switch)), origin(std::move(from)) {}
  Sharing(std::shared_ptr<Sender> client, bool enabled_at_start, Origin from)
      : Sharing(std::move(client), std::make_shared<std::atomic<bool>>(enabled_at_start), std::move(from)) {}

  // Sends every event; none when it could not be built, and then nothing is
  // sent during this run.
  const std::shared_ptr<Sender> http_client;
  // Filled once by the usage thread.
  DeviceCell device;
  // True while events are sent; only set_usage_sharing changes it after
  // start-up. The posting thread reads it too, right before each post.
  const std::shared_ptr<std::atomic<bool>> enabled;
  // What every body says about the application.
  const Origin origin;
};

}  // namespace tovlane::desktop::usage
