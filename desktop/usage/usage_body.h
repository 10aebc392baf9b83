#pragma once
// The body of one usage post: compact JSON with its keys in a fixed order and
// absent values left out.
#include <string>

#include "desktop/usage/device.h"
#include "desktop/usage/usage_event.h"

namespace tovlane::desktop::usage {

// The site identifier under which the usage endpoint files our events.
inline constexpr const char* kWebsite = "5e8c1a47-90d3-4b6e-8f21-c7a6d0e9b314";

// What every body says about the application.
struct Origin {
  std::string website = kWebsite;
  std::string hostname;  // the application's identifier
  std::string version;   // the running version
};

// {"type":"event","payload":{"website","hostname","url","name","data"?,
// "language"?,"screen"?}}.
std::string usage_body(const UsageEvent& event, const Origin& origin, const Device& device);

}  // namespace tovlane::desktop::usage
