/*
 * Keeps events as ready-framed event-stream lines in a vector that is only appended to, so an
 * index stays valid as a reader's position.
 */
#include "desktop/test_host/event_log.h"

namespace tovlane::desktop::test_host {

void EventLog::emit_json(std::string_view name, std::string payload_json) {
  // The payload is already JSON text: spliced in as it is.
  std::string line = "data: {\"event\":" + nlohmann::json(std::string(name)).dump() + ",\"payload\":" +
                     payload_json + "}\n\n";
  {
    std::lock_guard hold(mutex_);
    lines_.push_back(std::move(line));
  }
  added_.notify_all();
}

std::size_t EventLog::size() {
  std::lock_guard hold(mutex_);
  return lines_.size();
}

std::vector<std::string> EventLog::lines_from(std::size_t from, std::chrono::milliseconds wait) {
  std::unique_lock hold(mutex_);
  added_.wait_for(hold, wait, [&] { return lines_.size() > from; });
  // Reached by timeout too. With 3 lines held, from = 3 gives an empty result after the wait,
  // while from = 1 gives the last two at once.
  if (lines_.size() <= from) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}

}  // namespace tovlane::desktop::test_host
