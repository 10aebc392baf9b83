/*
 * Declares the commands with which the pages change the list, its contexts and its nudge
 * preferences. Each takes the shared `Lists`, whose lock is held during the operation, and the
 * `App`, which the follow-up work after a change needs. Ids arrive as parsed `Uuid` values, so
 * malformed text has to be turned away before a command is called. A facade error becomes the
 * command's error; success replies with null or with a new id as text.
 */
#pragma once
// The list commands: each is one facade operation in the list-change form.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/records.h"
#include "core/model/schedule_window.h"
#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"
#include "desktop/state/lists.h"

namespace tovlane::desktop::commands {

using OptionalText = std::optional<std::string>;
using OptionalId = std::optional<Uuid>;

// The item goes to the context active when the lock is held, not to one named by the page, and the
// reply is the new item's id.
CommandResult add_item(App& app, Lists& lists, const std::string& title, const OptionalText& description);
CommandResult retitle_item(App& app, Lists& lists, const Uuid& id, const std::string& title);
CommandResult describe_item(App& app, Lists& lists, const Uuid& id, const OptionalText& description);
CommandResult move_item(App& app, Lists& lists, const Uuid& id, std::uint64_t index);
CommandResult move_item_to_context(App& app, Lists& lists, const Uuid& id, const OptionalId& context);
CommandResult snooze_item(App& app, Lists& lists, const Uuid& id, Timestamp until);
CommandResult unsnooze_item(App& app, Lists& lists, const Uuid& id);
CommandResult pin_item(App& app, Lists& lists, const Uuid& id, bool pinned);
CommandResult complete_item(App& app, Lists& lists, const Uuid& id);
CommandResult reopen_item(App& app, Lists& lists, const Uuid& id);
CommandResult remove_item(App& app, Lists& lists, const Uuid& id);
CommandResult add_note(App& app, Lists& lists, const Uuid& id, const std::string& text);
CommandResult add_action(App& app, Lists& lists, const Uuid& id, const std::string& text);
CommandResult add_next_action(App& app, Lists& lists, const Uuid& id, const std::string& text);
CommandResult rename_action(App& app, Lists& lists, const Uuid& id, const Uuid& action, const std::string& text);
CommandResult set_action_done(App& app, Lists& lists, const Uuid& id, const Uuid& action, bool done);
CommandResult move_action(App& app, Lists& lists, const Uuid& id, const Uuid& action, std::uint64_t index);
CommandResult remove_action(App& app, Lists& lists, const Uuid& id, const Uuid& action);
CommandResult make_next_action(App& app, Lists& lists, const Uuid& id, const Uuid& action);
CommandResult create_context(App& app, Lists& lists, const std::string& name);
// The context may be none here, as it may for recolouring and for the context nudge, whereas
// removing or scheduling a context needs a real id.
CommandResult rename_context(App& app, Lists& lists, const OptionalId& context, const std::string& name);
CommandResult recolour_context(App& app, Lists& lists, const OptionalId& context, const std::string& colour);
CommandResult remove_context(App& app, Lists& lists, const Uuid& context);
CommandResult schedule_context(App& app, Lists& lists, const Uuid& context,
                               const std::vector<schedule::Window>& schedule);
CommandResult follow_schedule(App& app, Lists& lists);
// No value for `minutes` is distinct from 0, and both reach the facade as given.
CommandResult set_context_nudge(App& app, Lists& lists, const OptionalId& context,
                                std::optional<std::uint32_t> minutes);
CommandResult set_nudge_interval(App& app, Lists& lists, std::uint32_t minutes);
CommandResult set_nudge_sound(App& app, Lists& lists, bool sound);
CommandResult set_new_items(App& app, Lists& lists, const model::NewItems& settings);

}  // namespace tovlane::desktop::commands
