/*
 * Delivers a call's answer through state that the copies of a Reply share. Whoever first sets the
 * answered flag calls the sink, be it resolve, reject or the destruction of the last copy.
 */
#include "desktop/framework/call.h"

namespace tovlane::desktop {

std::string to_json_text(const nlohmann::json& value) {
  // With the default error handler, dump would throw on invalid UTF-8.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reply::Reply(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

Reply::State::~State() {
  if (!answered.exchange(true) && sink) sink(false, to_json_text("The command ended without an answer."));
}

void Reply::answer(bool ok, std::string payload_json) const {
  // exchange reads and sets in one step, so of two threads answering at once just one sees false.
  if (state_->answered.exchange(true)) return;
  if (state_->sink) state_->sink(ok, std::move(payload_json));
}

void Reply::resolve(const JsonText& value) const { answer(true, value.text()); }
void Reply::reject(const std::string& text) const { answer(false, to_json_text(nlohmann::json(text))); }
bool Reply::answered() const { return state_->answered.load(); }

}  // namespace tovlane::desktop
