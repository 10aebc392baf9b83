#include "desktop/panel/nudge_thread.h"

#include <system_error>
#include <thread>

#include "desktop/panel/nudges.h"

namespace tovlane::desktop {

void NudgeTick::step() {
  Nudges& nudges = app_.state().state<Nudges>();
  auto schedule = nudges.schedule().lock();
  if (!schedule) return;
  NudgeSchedule& held = **schedule;
  if (!held.due || app_.monotonic_clock().now() < *held.due) return;
  held.due = nudges.draw_due(held.minutes, app_.monotonic_clock());
  // Emitting never waits for the pages or the main thread.
  app_.events().emit("nudge-due", nudge_due(false));
}

void run_nudges(NudgeTick tick, const std::function<void()>& sleep) {
  for (;;) {
    sleep();
    tick.step();
  }
}

namespace nudge {

Expected<void, std::string> start(App& app) {
  try {
    // The app lives as long as the process, and the thread with it.
    std::thread([&app] { run_nudges(NudgeTick(app), [] { std::this_thread::sleep_for(kNudgeTick); }); }).detach();
  } catch (const std::system_error& error) {
    return fail(std::string("The nudge thread could not be started: ") + error.what());
  }
  return {};
}

}  // namespace nudge

}  // namespace tovlane::desktop
