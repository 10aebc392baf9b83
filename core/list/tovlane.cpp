// The change pipeline: building and keeping the visible state, and queuing
// one change.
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

Tovlane::Result<model::Visible> Tovlane::visible() {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  return **kept;
}

Tovlane::Result<model::Visible> Tovlane::visible_settings() {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  model::Visible settings;
  settings.preferences = (*kept)->preferences;
  settings.contexts = (*kept)->contexts;
  return settings;
}

Tovlane::Result<const model::Visible*> Tovlane::kept_visible() {
  // Read before the rows, so that a write landing in between is seen next
  // time rather than hidden.
  auto generation = store_.write_generation();
  if (!generation) return fail(std::move(generation).error());
  if (kept_ && kept_->generation == *generation) return &kept_->visible;
  kept_.reset();  // before building, so two lists are never held at once
  auto built = build_visible();
  if (!built) return fail(std::move(built).error());
  ++rebuilds_;
  kept_ = std::make_unique<Kept>(Kept{std::move(*built), *generation});
  return &kept_->visible;
}

void Tovlane::replay_committed(std::span<const model::PendingCommand> commands,
                               std::int64_t writes_before) {
  // Kept from before some other write: it cannot be brought up to date.
  if (!kept_ || kept_->generation.writes != writes_before) {
    kept_.reset();
    return;
  }
  // Taken out while it changes, so that a replay that throws leaves nothing
  // half-changed behind.
  std::unique_ptr<Kept> kept = std::move(kept_);
  for (const model::PendingCommand& command : commands) replay_command(kept->visible, command);
  kept->generation.writes = store_.writes();
  kept_ = std::move(kept);
}

Tovlane::Result<model::Visible> Tovlane::build_visible() {
  model::Visible visible;

  auto items = store_.confirmed_items();
  if (!items) return fail(std::move(items).error());
  visible.items.reserve(items->size());
  for (model::Item& item : *items) {
    const Uuid id = item.id;
    visible.items.insert_or_assign(id, std::move(item));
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
  for (const model::PendingCommand& command : *pending) replay_command(visible, command);

  return visible;
}

Tovlane::Done Tovlane::enqueue(const model::CommandTarget& target, model::Change change) {
  model::PendingCommand command;
  command.id = new_id();
  command.target = target;
  command.change = std::move(change);
  command.queued_at = clock_->now();
  const std::int64_t before = store_.writes();
  auto inserted = store_.insert_pending(command);
  // The row was not written: the kept state, still current, stays as it is.
  if (!inserted) return fail(std::move(inserted).error());
  if (held_) {
    held_->commands.push_back(std::move(command));
  } else {
    replay_committed(std::span(&command, 1), before);
  }
  return Unit{};
}

Tovlane::Result<model::Item> Tovlane::existing(const Uuid& id) {
  auto visible = kept_visible();
  if (!visible) return fail(std::move(visible).error());
  return model::existing_in(**visible, id);
}

}  // namespace tovlane
