#pragma once
// Usage reporting: a few anonymous events, posted while usage sharing is on.
// They carry nothing the user typed and no identifier; with sharing off
// nothing leaves the computer.
//
// usage::start (main thread, at start-up) notes the running version, builds
// the sender and starts the usage thread; that thread sends the launch
// events, then counts days of use every ten minutes. usage::record is the one
// way any part of the application sends an event.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/base/clock.h"
#include "core/base/expected.h"
#include "core/list/local_zone.h"
#include "desktop/framework/app.h"
#include "desktop/usage/curl_poster.h"
#include "desktop/usage/language.h"
#include "desktop/usage/sender.h"
#include "desktop/usage/usage_event.h"

namespace tovlane::desktop::usage {

// The usage endpoint's base URL; posts go to its path "/r/e".
inline constexpr const char* kUsageBaseUrl = "https://tovlane.app";
inline constexpr std::chrono::seconds kDayCheckInterval{600};

// Builds the sender; `sharing` is the setting the posting thread reads.
using SenderFactory =
    std::function<Expected<std::shared_ptr<Sender>, std::string>(const PostOptions&, SharingSwitch sharing)>;

// The sender of the real application: libcurl on a posting thread of its own.
Expected<std::shared_ptr<Sender>, std::string> curl_sender(const PostOptions& options, SharingSwitch sharing);

struct StartOptions {
  std::string version;  // the running version
  std::string base_url = kUsageBaseUrl;
  std::optional<std::string> ca_file;  // tests only
  SenderFactory make_sender = curl_sender;

  // The usage thread's world.
  std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  std::shared_ptr<const LocalZone> zone = std::make_shared<SystemLocalZone>();
  std::function<std::optional<std::string>()> language = [] { return usage::language(); };
  // Waits between two day counts; false ends the thread (tests only).
  std::function<bool()> pause = [] {
    std::this_thread::sleep_for(kDayCheckInterval);
    return true;
  };
  // Runs the usage thread; throws std::system_error when it cannot.
  std::function<void(std::function<void()>)> spawn = [](std::function<void()> body) {
    std::thread(std::move(body)).detach();
  };
};

// Registers `Sharing` and starts the usage thread. Fails only when the
// thread cannot be started; an unreadable setting leaves reporting off for
// this run instead.
Expected<void, std::string> start(App& app, StartOptions options);

// Posts the event in the background when sharing is on; returns at once and
// never fails. Any thread may call it, with no lock held.
void record(App& app, const UsageEvent& event);

// Counts today (in `zone`) as a day of use: stores it and sends "daily-use"
// when the last counted day was another date. Does nothing while sharing
// is off.
void count_day_of_use(App& app, Clock& clock, const LocalZone& zone);

}  // namespace tovlane::desktop::usage
