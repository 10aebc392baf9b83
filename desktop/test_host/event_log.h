#pragma once
// The test host's event emitter: keeps every host event in emission order so
// that each event stream can follow it from where it started.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/framework/events.h"

namespace tovlane::desktop::test_host {

class EventLog : public EventEmitter {
 public:
  void emit_json(std::string_view name, std::string payload_json) override;

  // The number of events so far.
  std::size_t size();
  // The stream lines of the events from `from` on, waiting up to `wait` for
  // one to come when there is none yet.
  std::vector<std::string> lines_from(std::size_t from, std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> lines_;  // "data: {...}\n\n", guarded by mutex_
};

}  // namespace tovlane::desktop::test_host
