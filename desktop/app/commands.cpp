/*
 * Builds the table that gives each page command its name, the thread it runs on and the code that
 * answers it. On a call, a wrapper fetches the managed object the command needs and the arguments,
 * then a body reads its keys one by one and passes them to the function that does the work. The
 * first reading that fails returns its text from the body at once, so the order of the READ lines
 * decides which error a page sees. State is looked up at each call, so the table can be built
 * before that state is registered.
 */
#include "desktop/app/commands.h"

#include <memory>

#include "desktop/commands/account_commands.h"
#include "desktop/commands/arguments.h"
#include "desktop/commands/list_commands.h"
#include "desktop/commands/snapshot_commands.h"
#include "desktop/commands/usage_commands.h"
#include "desktop/commands/window_commands.h"
#include "desktop/framework/dialogs.h"
#include "desktop/panel/toggle_shortcut.h"
#include "desktop/shell/list_export.h"
#include "desktop/state/lists.h"
#include "desktop/window/settings_window.h"

namespace tovlane::desktop {

namespace {

using commands::Arguments;
using commands::Read;

// Declares `var` as the value read by `expr`, or rejects the call with the
// reading's text.
#define READ(var, expr)                                                 \
  auto var##_read_ = (expr);                                            \
  if (!var##_read_.ok()) return fail(std::move(var##_read_).error());   \
  auto& var = *var##_read_

// Looks up a shared object by its type; `key` serves only to name it in the rejection. With no
// client registered, for example, `account` is rejected with a text that holds both `account` and
// `client`.
template <class T>
Read<std::shared_ptr<T>> managed(App& app, const Call& call, const char* key) {
  // The shared pointer is handed on to the caller, which keeps the object alive until its command
  // returns.
  std::shared_ptr<T> object = app.state().try_state<T>();
  if (!object) return fail(commands::state_not_managed_text(call.name, key));
  return object;
}

Read<std::shared_ptr<Lists>> lists_of(App& app, const Call& call) { return managed<Lists>(app, call, "lists"); }

// A list command: `Lists`, then the arguments.
using ListBody = CommandResult (*)(App&, Lists&, const Arguments&);
// Wraps a body as a table entry. ListBody is a plain function pointer, so the lambdas passed in
// cannot capture anything: what they need must come through their parameters. The pointer is
// captured by value, as the wrapper outlives this call.
CommandBody list_command(ListBody body) {
  return [body](App& app, const Call& call) -> CommandResult {
    // State comes before arguments: a call that lacks both is rejected for the missing state.
    READ(lists, lists_of(app, call));
    // Done even for bodies that ignore their arguments, so arguments that do not read as a whole
    // reject those commands too.
    READ(args, Arguments::of(call));
    // `lists` is a local shared pointer, so the reference given to the body stays valid for the
    // whole call. The list lock is not taken here but left to the command.
    return body(app, *lists, args);
  };
}

// An account command: the `Client`, then the arguments.
using AccountBody = CommandResult (*)(AccountClient&, const Arguments&);
// The same shape as list_command, but the body gets neither the app nor the call: an account
// command can work only through the client and its arguments.
CommandBody account_command(AccountBody body) {
  return [body](App& app, const Call& call) -> CommandResult {
    READ(client, managed<AccountClient>(app, call, "client"));
    READ(args, Arguments::of(call));
    return body(*client, args);
  };
}

// A command that reaches the application (or the calling window) only.
using AppBody = CommandResult (*)(App&, const Call&, const Arguments&);
// Looks up no state of its own; a body that needs some has to find it through the app. The call is
// passed on for bodies that need to know the calling window.
CommandBody app_command(AppBody body) {
  return [body](App& app, const Call& call) -> CommandResult {
    READ(args, Arguments::of(call));
    return body(app, call, args);
  };
}

// These two only read: their bodies ignore the app they are given, so they have no way to emit an
// event or refresh a menu through it.
void add_list_queries(CommandTable& table) {
  // With no READ in the body the return type can be deduced. Bodies that use READ spell out
  // CommandResult, because their failure returns and their final return have different types.
  table.add("snapshot", Runs::main, list_command([](App&, Lists& lists, const Arguments&) {
              return commands::snapshot(lists);
            }));
  table.add("completed_items", Runs::main, list_command([](App&, Lists& lists, const Arguments&) {
              return commands::completed_items(lists);
            }));
}

// Commands on single items. Apart from add_item, each reads `id` first, so a bad id is reported
// ahead of any other bad key in the same call.
void add_item_commands(CommandTable& table) {
  table.add("add_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(title, args.text("title"));
              // A missing key and an explicit null both read as no description, so a page may send
              // either; a missing `title` rejects the call.
              READ(description, args.optional_text("description"));
              return commands::add_item(app, lists, title, description);
            }));
  table.add("retitle_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              READ(title, args.text("title"));
              return commands::retitle_item(app, lists, id, title);
            }));
  table.add("describe_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              // A null description is accepted here and passed on as none.
              READ(description, args.optional_text("description"));
              return commands::describe_item(app, lists, id, description);
            }));
  table.add("move_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              // A position must be a whole number from 0 up: -1 and 1.5 are rejected with a text
              // naming `index`.
              READ(index, args.position("index"));
              return commands::move_item(app, lists, id, index);
            }));
  table.add("move_item_to_context", Runs::main,
            list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              // A null `contextId` is a valid target here, so this cannot be read with `id`, which
              // rejects null.
              READ(context, args.optional_id("contextId"));
              return commands::move_item_to_context(app, lists, id, context);
            }));
  table.add("snooze_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              // Needs a full time: the bare date 2030-05-01 is rejected. An offset is turned into
              // UTC, so 09:00 at +02:00 is passed on as 07:00Z.
              READ(until, args.time("until"));
              return commands::snooze_item(app, lists, id, until);
            }));
  // The commands that take only the item's id.
  table.add("unsnooze_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              return commands::unsnooze_item(app, lists, id);
            }));
  table.add("pin_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              // The wanted state is sent, not a toggle, so repeating a call asks for the same
              // result.
              READ(pinned, args.flag("pinned"));
              return commands::pin_item(app, lists, id, pinned);
            }));
  table.add("complete_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              return commands::complete_item(app, lists, id);
            }));
  table.add("reopen_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              return commands::reopen_item(app, lists, id);
            }));
  table.add("remove_item", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              return commands::remove_item(app, lists, id);
            }));
  table.add("add_note", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              READ(text, args.text("text"));
              return commands::add_note(app, lists, id, text);
            }));
}

// An action is addressed by two ids, its item's and its own, and both are read before anything
// else. They go to the commands in that order, item first; both come from the same reader, so the
// compiler would not notice a swap.
void add_action_commands(CommandTable& table) {
  table.add("add_action", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              READ(text, args.text("text"));
              return commands::add_action(app, lists, id, text);
            }));
  table.add("add_next_action", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              READ(text, args.text("text"));
              return commands::add_next_action(app, lists, id, text);
            }));
  table.add("rename_action", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              READ(action, args.id("actionId"));
              READ(text, args.text("text"));
              return commands::rename_action(app, lists, id, action, text);
            }));
  table.add("set_action_done", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              READ(action, args.id("actionId"));
              // The wanted state again, so a repeated call does not flip it back.
              READ(done, args.flag("done"));
              return commands::set_action_done(app, lists, id, action, done);
            }));
  table.add("move_action", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              READ(action, args.id("actionId"));
              // The same reader as for move_item, with the same range: whole numbers from 0 up.
              READ(index, args.position("index"));
              return commands::move_action(app, lists, id, action, index);
            }));
  table.add("remove_action", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              READ(action, args.id("actionId"));
              return commands::remove_action(app, lists, id, action);
            }));
  table.add("make_next_action", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              READ(action, args.id("actionId"));
              return commands::make_next_action(app, lists, id, action);
            }));
}

// Commands on contexts and on nudge and new-item settings. Where a key is read with `optional_id`,
// null means the default context; where it is read with `id`, null is rejected and an actual
// context must be named.
void add_context_commands(CommandTable& table) {
  table.add("create_context", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(name, args.text("name"));
              return commands::create_context(app, lists, name);
            }));
  table.add("rename_context", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              // Null is allowed, so the default context can be renamed although it has no id to
              // send.
              READ(context, args.optional_id("contextId"));
              READ(name, args.text("name"));
              return commands::rename_context(app, lists, context, name);
            }));
  table.add("recolour_context", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(context, args.optional_id("contextId"));
              READ(colour, args.text("colour"));
              return commands::recolour_context(app, lists, context, colour);
            }));
  table.add("remove_context", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              // Read with `id`, so a null is rejected before the command runs and the default
              // context cannot be removed this way.
              READ(context, args.id("contextId"));
              return commands::remove_context(app, lists, context);
            }));
  table.add("schedule_context", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              // A null id is reported before the schedule is looked at: with `contextId` null and
              // an empty schedule, the text names `contextId`.
              READ(context, args.id("contextId"));
              READ(schedule, args.schedule("schedule"));
              return commands::schedule_context(app, lists, context, schedule);
            }));
  table.add("switch_context", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              // Null passes through to the command as a context without an id.
              READ(context, args.optional_id("contextId"));
              return commands::switch_context(app, lists, context);
            }));
  // Takes no keys, so the only rejections before the command runs are missing lists and arguments
  // that do not read as a whole.
  table.add("follow_schedule", Runs::main, list_command([](App& app, Lists& lists, const Arguments&) {
              return commands::follow_schedule(app, lists);
            }));
  table.add("set_context_nudge", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(context, args.optional_id("contextId"));
              // Missing or null means no interval of its own, while a number must fit 32 unsigned
              // bits: 30 is accepted, -1 and 4294967296 are rejected. Both keys are optional, so
              // an empty object is a valid call.
              READ(minutes, args.optional_count("nudgeMinutes"));
              return commands::set_context_nudge(app, lists, context, minutes);
            }));
  table.add("set_nudge_interval", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              // Required here, unlike the interval of a context: a missing or null value does not
              // read as a count.
              READ(minutes, args.count("nudgeMinutes"));
              return commands::set_nudge_interval(app, lists, minutes);
            }));
  table.add("set_nudge_sound", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              READ(sound, args.flag("sound"));
              return commands::set_nudge_sound(app, lists, sound);
            }));
  table.add("set_new_items", Runs::main, list_command([](App& app, Lists& lists, const Arguments& args) -> CommandResult {
              // Reads the object as a whole: a missing or repeated `pinned` rejects the call with
              // the field's name, while unknown fields inside it are ignored.
              READ(settings, args.new_items("settings"));
              return commands::set_new_items(app, lists, settings);
            }));
}

// Commands on windows, the wheel and the shortcut. Those that take no keys but need managed state
// are written as plain bodies, without a wrapper; they do not read the arguments at all, so
// malformed ones do not reject them.
void add_window_commands(CommandTable& table) {
  table.add("set_mode", Runs::main, app_command([](App& app, const Call& call, const Arguments& args) -> CommandResult {
              READ(mode, args.mode("mode"));
              READ(rows, args.count("rows"));
              READ(captions, args.count("captions"));
              READ(compact, args.flag("compact"));
              // The braces fill the mode by position. `rows` and `captions` have the same type, so
              // swapping them would still compile and would silently mix up the two counts.
              return commands::set_mode(app, call.window, {mode, rows, captions, compact});
            }));
  table.add("window_grows_up", Runs::main, [](App& app, const Call& call) -> CommandResult {
    // The key is only the name used in the rejection; the object is found by its type,
    // window::Placement.
    READ(placement, managed<window::Placement>(app, call, "placement"));
    return commands::window_grows_up(*placement);
  });
  table.add("begin_drag", Runs::main, [](App& app, const Call& call) -> CommandResult {
    READ(placement, managed<window::Placement>(app, call, "placement"));
    return commands::begin_drag(*placement);
  });
  table.add("nudge", Runs::main, [](App& app, const Call& call) -> CommandResult {
    READ(nudges, managed<Nudges>(app, call, "nudges"));
    // Needs three things: the app, the calling window's label and the managed nudges. Since
    // app_command supplies no state, the body fetches the nudges itself.
    return commands::nudge(app, call.window, *nudges);
  });
  table.add("open_wheel", Runs::main, app_command([](App& app, const Call&, const Arguments& args) -> CommandResult {
              READ(id, args.id("id"));
              // Coordinates may be fractions, unlike positions in a list: 3 and 4.5 both read.
              READ(x, args.coordinate("x"));
              READ(y, args.coordinate("y"));
              return commands::open_wheel(app, id, x, y);
            }));
  table.add("close_wheel", Runs::main, app_command([](App& app, const Call&, const Arguments& args) -> CommandResult {
              // Only a JSON boolean reads: the string `yes` is rejected with a text naming
              // `refocus`.
              READ(refocus, args.flag("refocus"));
              return commands::close_wheel(app, refocus);
            }));
  // Passed without a wrapper, as the function already has the form of a table body; whatever it
  // needs it takes from the app and the call.
  table.add("open_settings", Runs::main, open_settings);
  table.add("toggle_shortcut", Runs::main, [](App& app, const Call& call) -> CommandResult {
    // Looked up here, so a missing shortcut is rejected under this command's name; the two
    // shortcut commands below get the app instead.
    READ(shortcut, managed<ToggleShortcut>(app, call, "shortcut"));
    return commands::toggle_shortcut(*shortcut);
  });
  table.add("set_toggle_shortcut", Runs::main,
            app_command([](App& app, const Call&, const Arguments& args) -> CommandResult {
              // Null or a missing key reaches the command as no accelerator instead of being
              // rejected.
              READ(accelerator, args.optional_text("accelerator"));
              return commands::set_toggle_shortcut(app, accelerator);
            }));
  table.add("pause_toggle_shortcut", Runs::main,
            app_command([](App& app, const Call&, const Arguments& args) -> CommandResult {
              READ(paused, args.flag("paused"));
              return commands::pause_toggle_shortcut(app, paused);
            }));
}

void add_export_command(CommandTable& table) {
  // Opens the save dialog and answers null at once, whatever later happens
  // to the export.
  table.add("export_list", Runs::main, app_command([](App& app, const Call&, const Arguments&) -> CommandResult {
              // Nothing is taken back from the call, so a failed or cancelled export cannot reach
              // the page through this answer.
              export_list(app);
              return JsonText::null();
            }));
}

// These run off the main thread because they may wait a long time, for a server or for the
// credential store. Registered as Runs::main, such a wait would hold up every list command, since
// those are answered on the main thread.
void add_account_commands(CommandTable& table) {
  table.add("account", Runs::async, account_command([](AccountClient& client, const Arguments&) {
              return commands::account(client);
            }));
  table.add("request_sign_in_link", Runs::async,
            account_command([](AccountClient& client, const Arguments& args) -> CommandResult {
              // Read as plain text: this layer checks only that the key is present and is a
              // string, not that it looks like an address.
              READ(email, args.text("email"));
              return commands::request_sign_in_link(client, email);
            }));
  table.add("sign_in_with_code", Runs::async,
            account_command([](AccountClient& client, const Arguments& args) -> CommandResult {
              READ(code, args.text("code"));
              return commands::sign_in_with_code(client, code);
            }));
  table.add("sign_out", Runs::async, account_command([](AccountClient& client, const Arguments&) {
              return commands::sign_out(client);
            }));
}

// Both work through the app alone, so this layer does not reject them for missing state.
void add_usage_commands(CommandTable& table) {
  table.add("usage_sharing", Runs::main, app_command([](App& app, const Call&, const Arguments&) {
              return commands::usage_sharing(app);
            }));
  table.add("set_usage_sharing", Runs::main,
            app_command([](App& app, const Call&, const Arguments& args) -> CommandResult {
              READ(share, args.flag("share"));
              return commands::set_usage_sharing(app, share);
            }));
}

#undef READ

}  // namespace

// Each helper adds its own group: 2 queries, 12 item, 7 action, 11 context, 10 window, 1 export, 4
// account and 2 usage commands make 49. A command added to a helper also has to be added to the
// names and the count in the tests.
CommandTable build_command_table() {
  CommandTable table;
  add_list_queries(table);
  add_item_commands(table);
  add_action_commands(table);
  add_context_commands(table);
  add_window_commands(table);
  add_export_command(table);
  add_account_commands(table);
  add_usage_commands(table);
  return table;
}

}  // namespace tovlane::desktop
