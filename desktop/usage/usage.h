#pragma once
// Usage events as the rest of the app records them. Reporting itself comes
// with the usage service; until then an event is dropped.
#include <optional>
#include <string>

#include "desktop/framework/app.h"

namespace tovlane::desktop::usage {

enum class Stage { Download, Install };

struct UsageEvent {
  std::string name;  // the wire name, e.g. "update-failed"
  std::optional<std::string> version;
  std::optional<Stage> stage;

  static UsageEvent update_failed(std::string version, Stage stage) {
    return {"update-failed", std::move(version), stage};
  }
};

// Starts usage reporting; returns at once and cannot fail.
void start(App& app);
// Sends one event while sharing is on; never waits and never fails.
void record(App& app, const UsageEvent& event);

}  // namespace tovlane::desktop::usage
