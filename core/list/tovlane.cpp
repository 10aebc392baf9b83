// The change pipeline: building the visible state and queuing one change.
#include "core/list/tovlane.h"

#include <utility>

#include "core/model/pending_command.h"
#include "core/model/replay.h"

namespace tovlane {
namespace {

using model::CommandTarget;

// Replays one pending command onto the visible state. A completion stamps
// the time it was queued, since the change itself carries none.
void replay_command(model::Visible& visible, const model::PendingCommand& command) {
  const Uuid& id = command.target.id();
  switch (command.target.kind()) {
    case CommandTarget::Kind::Item: {
      std::optional<model::Item> before;
      if (auto found = visible.items.find(id); found != visible.items.end()) {
        before = std::move(found->second);
        visible.items.erase(found);
      }
      const bool was_completed = before && before->status == model::Status::Completed;
      std::optional<model::Item> after = model::replay_item(std::move(before), id, command.change);
      if (!after) return;
      if (std::holds_alternative<model::CompleteItem>(command.change) && !was_completed &&
          after->status == model::Status::Completed) {
        after->completed_at = command.queued_at;
      }
      visible.items.insert_or_assign(id, std::move(*after));
      return;
    }
    case CommandTarget::Kind::Context: {
      std::optional<model::Context> before;
      if (auto found = visible.contexts.find(id); found != visible.contexts.end()) {
        before = std::move(found->second);
        visible.contexts.erase(found);
      }
      std::optional<model::Context> after =
          model::replay_context(std::move(before), id, command.change);
      if (after) visible.contexts.insert_or_assign(id, std::move(*after));
      return;
    }
    case CommandTarget::Kind::Preferences:
      visible.preferences =
          model::replay_preferences(std::move(visible.preferences), command.change);
      return;
  }
}

}  // namespace

Tovlane Tovlane::with_store(store::Store store, std::shared_ptr<Clock> clock,
                            std::shared_ptr<RandomSource> random) {
  return Tovlane(std::move(store), std::move(clock), std::move(random));
}

Tovlane::Result<model::Visible> Tovlane::visible() { return build_visible(Scope::Everything); }

Tovlane::Result<model::Visible> Tovlane::visible_settings() {
  return build_visible(Scope::ContextsAndPreferences);
}

Tovlane::Result<model::Visible> Tovlane::build_visible(Scope scope) {
  model::Visible visible;
  const bool with_items = scope == Scope::Everything;

  if (with_items) {
    auto items = store_.confirmed_items();
    if (!items) return fail(std::move(items).error());
    visible.items.reserve(items->size());
    for (model::Item& item : *items) {
      const Uuid id = item.id;
      visible.items.insert_or_assign(id, std::move(item));
    }
  }

  auto contexts = store_.confirmed_contexts();
  if (!contexts) return fail(std::move(contexts).error());
  for (model::Context& context : *contexts) {
    const Uuid id = context.id;
    visible.contexts.insert_or_assign(id, std::move(context));
  }

  auto preferences = store_.confirmed_preferences();
  if (!preferences) return fail(std::move(preferences).error());
  visible.preferences = std::move(*preferences);

  auto pending = store_.pending_commands();
  if (!pending) return fail(std::move(pending).error());
  for (const model::PendingCommand& command : *pending) {
    if (!with_items && command.target.kind() == CommandTarget::Kind::Item) continue;
    replay_command(visible, command);
  }

  return visible;
}

Tovlane::Done Tovlane::enqueue(const model::CommandTarget& target, model::Change change) {
  model::PendingCommand command;
  command.id = new_id();
  command.target = target;
  command.change = std::move(change);
  command.queued_at = clock_->now();
  auto inserted = store_.insert_pending(command);
  if (!inserted) return fail(std::move(inserted).error());
  return Unit{};
}

Tovlane::Result<model::Item> Tovlane::existing(const Uuid& id) {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  return model::existing_in(*visible, id);
}

}  // namespace tovlane
