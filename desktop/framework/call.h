#pragma once
// A page's call of a host command and its one answer.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/framework/json_text.h"

namespace tovlane::desktop {

// Answers one call exactly once: with a JSON value, or with a rejection whose
// payload is a plain text. Copies share the answer; further answers are
// dropped. A call whose every copy goes away unanswered is rejected, so a page
// never waits forever.
class Reply {
 public:
  // Receives the answer: ok, and the JSON text of the value or of the
  // rejection string. Called once, from whichever thread answers.
  using Sink = std::function<void(bool ok, std::string json)>;

  explicit Reply(Sink sink);

  // The value's text goes to the page unchanged.
  void resolve(const JsonText& value) const;
  void resolve(const nlohmann::json& value) const { resolve(JsonText::of(value)); }
  void reject(const std::string& text) const;
  bool answered() const;

 private:
  struct State {
    Sink sink;
    std::atomic<bool> answered{false};
    ~State();
  };
  void answer(bool ok, std::string payload_json) const;

  std::shared_ptr<State> state_;
};

struct Call {
  std::string name;        // the command's name, matched exactly
  nlohmann::json args;     // always an object; for calls made in code
  std::string window;      // label of the calling window
  Reply reply;
  // The arguments' JSON text as a page sent it; readers use it instead of
  // `args` when it is there. Only what a command reads of it is ever parsed.
  std::string args_text;
};

// Writes JSON as the pages read it: UTF-8, invalid sequences replaced.
std::string to_json_text(const nlohmann::json& value);

}  // namespace tovlane::desktop
