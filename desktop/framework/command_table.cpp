/*
 * Looks a call up by name and runs its body, at once or on a worker, then turns the result into
 * the reply. invoke leaves an unknown name unanswered, and dispatch_call rejects it.
 */
#include "desktop/framework/command_table.h"

namespace tovlane::desktop {

namespace {

void answer(const Call& call, const CommandResult& result) {
  if (result.ok()) {
    call.reply.resolve(result.value());
  } else {
    call.reply.reject(result.error());
  }
}

}  // namespace

void CommandTable::add(std::string name, Runs runs, CommandBody body) {
  commands_.insert_or_assign(std::move(name), Command{runs, std::move(body)});
}

bool CommandTable::invoke(App& app, Call& call) const {
  auto found = commands_.find(call.name);
  if (found == commands_.end()) return false;
  const Command& command = found->second;
  if (command.runs == Runs::main) {
    answer(call, command.body(app, call));
  } else {
    // Body and call are copied because the caller's may be gone when the worker runs; app is held
    // by reference and must outlive the task.
    app.workers().spawn([&app, body = command.body, call]() { answer(call, body(app, call)); });
  }
  return true;
}

std::string unknown_command_text(const std::string& name) { return "command " + name + " not found"; }

void dispatch_call(App& app, const CommandHandler& handler, Call call) {
  if (!handler(app, call)) call.reply.reject(unknown_command_text(call.name));
}

}  // namespace tovlane::desktop
