/*
 * Starts usage reporting and turns events into bodies for the sender. start() notes the running
 * version, registers Sharing and spawns a thread that fills in the device facts, records the
 * launch events and then counts days of use between pauses. Whatever the source, an event passes
 * through record(), which checks the sharing flag before it builds a body. That flag is one shared
 * atomic: record() reads it when an event happens, and the posting thread reads it again before
 * the post.
 */
#include "desktop/usage/usage.h"

#include <system_error>

#include "desktop/state/lists.h"
#include "desktop/usage/screen.h"
#include "desktop/usage/sharing.h"
#include "desktop/usage/user_agent.h"

namespace tovlane::desktop::usage {

namespace {

struct NotedVersion {
  bool available = false;  // the setting could be read and the version stored
  bool share = false;
  bool updated = false;  // another version ran before this one
};

// Notes the running version in the stored record under the `Lists` lock.
NotedVersion note_version(App& app, const std::string& version) {
  // Each early return gives a NotedVersion with `available` false, which start() treats as sharing
  // off.
  std::shared_ptr<Lists> lists = lists_lookup(app);
  if (!lists) return {};
  auto list = lists->list->lock();
  if (!list.ok()) return {};
  auto stored = (*list)->usage();
  if (!stored.ok()) return {};
  model::Usage noted = *stored;
  const bool updated = noted.note_version(version);
  // Writes only when the record changed. If the write fails, sharing counts as off for now even
  // when the stored setting says on.
  if (noted != *stored && !(*list)->set_usage(noted).ok()) return {};
  return {true, noted.share, updated};
}

struct Launch {
  std::optional<std::string> screen;
  bool updated = false;
};

void run_usage_thread(App& app, const Launch& launch, const StartOptions& options) {
  // Comes before the first record(), so that the launch events already carry language and screen.
  if (auto sharing = app.state().try_state<Sharing>()) {
    sharing->device.fill(Device{options.language(), launch.screen});
  }
  record(app, UsageEvent::of(UsageEvent::Kind::AppLaunched));
  if (launch.updated) record(app, UsageEvent::of(UsageEvent::Kind::UpdateInstalled));
  // The body runs before the first pause, so today is counted right at launch.
  do {
    count_day_of_use(app, *options.clock, *options.zone);
  } while (options.pause());
}

}  // namespace

Expected<std::shared_ptr<Sender>, std::string> curl_sender(const PostOptions& options, SharingSwitch sharing) {
  auto poster = make_curl_poster(options);
  if (!poster.ok()) return fail(poster.error());
  auto sender = QueuedSender::start(std::move(poster).value(), std::move(sharing));
  if (!sender.ok()) return fail(sender.error());
  return std::shared_ptr<Sender>(std::move(sender).value());
}

Expected<void, std::string> start(App& app, StartOptions options) {
  const NotedVersion noted = note_version(app, options.version);
  // An unavailable setting keeps reporting off until the user turns it on.
  auto enabled = std::make_shared<std::atomic<bool>>(noted.available && noted.share);
  Launch launch{measure_screen(app.windows()), noted.available && noted.updated};

  PostOptions post{options.base_url + "/r/e", user_agent(options.version), options.ca_file};
  // The callback holds the flag itself and not Sharing, which is registered only afterwards.
  auto client = options.make_sender(post, [enabled] { return enabled->load(); });
  // Must precede spawn, since the new thread looks Sharing up. When the sender could not be built
  // it is registered with a null client, and record() then does nothing.
  app.state().manage(std::make_shared<Sharing>(client.ok() ? std::move(client).value() : nullptr, enabled,
                                               Origin{kWebsite, app.identifier(), options.version}));
  try {
    // The app lives as long as the process, and the thread with it.
    options.spawn([&app, launch = std::move(launch), options]() { run_usage_thread(app, launch, options); });
  } catch (const std::system_error& error) {
    return fail(std::string("The usage thread could not be started: ") + error.what());
  }
  return {};
}

void record(App& app, const UsageEvent& event) {
  std::shared_ptr<Sharing> sharing = app.state().try_state<Sharing>();
  if (!sharing || !sharing->http_client || !sharing->enabled->load()) return;
  // Null until the usage thread has filled the cell; an event recorded before that goes out
  // without language and screen.
  const Device* device = sharing->device.get();
  sharing->http_client->send(usage_body(event, sharing->origin, device ? *device : Device{}));
}

void count_day_of_use(App& app, Clock& clock, const LocalZone& zone) {
  std::shared_ptr<Sharing> sharing = app.state().try_state<Sharing>();
  if (!sharing || !sharing->enabled->load()) return;
  const Date today = zone.to_local(clock.now()).date;
  std::shared_ptr<Lists> lists = lists_lookup(app);
  if (!lists) return;
  {
    // This block ends before record() is called, because record() expects no lock to be held.
    auto list = lists->list->lock();
    if (!list.ok()) return;
    auto stored = (*list)->usage();
    if (!stored.ok() || stored->last_day_used == today) return;
    model::Usage counted = *stored;
    counted.last_day_used = today;
    // Stored before sending: a failed write sends nothing and leaves the old date, so the next
    // pass tries again. Sending first could report one day several times.
    if (!(*list)->set_usage(counted).ok()) return;
  }
  record(app, UsageEvent::of(UsageEvent::Kind::DailyUse));
}

}  // namespace tovlane::desktop::usage
