#pragma once
// Page commands by name: each runs on the main thread or on the worker pool
// and answers its call once.
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/call.h"
#include "desktop/framework/json_text.h"

namespace tovlane::desktop {

enum class Runs { main, async };

// A command's answer: the reply value as JSON text, or the rejection text.
using CommandResult = Expected<JsonText, std::string>;
using CommandBody = std::function<CommandResult(App&, const Call&)>;

// The host's one handler of page calls: answers a call it knows and returns
// true; returns false, answering nothing, for any other name.
using CommandHandler = std::function<bool(App&, Call&)>;

class CommandTable {
 public:
  void add(std::string name, Runs runs, CommandBody body);

  // Main thread. A main command answers before this returns; an async one
  // runs on the worker pool and answers from there.
  bool invoke(App& app, Call& call) const;

 private:
  struct Command {
    Runs runs;
    CommandBody body;
  };
  std::map<std::string, Command, std::less<>> commands_;
};

// Hands a call to the handler; a name it does not know is rejected with the
// framework's own text.
void dispatch_call(App& app, const CommandHandler& handler, Call call);

std::string unknown_command_text(const std::string& name);

}  // namespace tovlane::desktop
