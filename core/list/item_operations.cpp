// Item edits: add, texts, completion, removal, snoozes, notes and pins.
// Each checks its texts, then the visible state, then the limits, then
// whether anything would change, and queues at most one change.
#include <string_view>
#include <utility>

#include "core/list/tovlane.h"
#include "core/model/limits.h"
#include "core/model/normalise.h"
#include "core/model/rank.h"
#include "core/model/whole_seconds.h"

namespace tovlane {
namespace {

using model::Error;

// What adding needs to know of the list, from one pass over it: the items
// that are not removed, and the lowest and highest rank among the open items
// of the target context (snoozed ones included).
struct AddScan {
  std::size_t not_removed = 0;
  std::optional<std::string_view> lowest_rank;
  std::optional<std::string_view> highest_rank;
};

AddScan scan_for_add(const model::Visible& visible, const std::optional<Uuid>& context) {
  AddScan scan;
  for (const auto& [id, item] : visible.items) {
    if (item.removed) continue;
    ++scan.not_removed;
    if (item.status != model::Status::Open || visible.context_of(item) != context) continue;
    const std::string_view rank = item.rank;
    if (!scan.lowest_rank || rank < *scan.lowest_rank) scan.lowest_rank = rank;
    if (!scan.highest_rank || rank > *scan.highest_rank) scan.highest_rank = rank;
  }
  return scan;
}

}  // namespace

Tovlane::Result<Uuid> Tovlane::add(const std::string& title,
                                   const std::optional<std::string>& description, bool at_bottom,
                                   const std::optional<Uuid>& context) {
  auto clean_title = model::normalise_title(title);
  if (!clean_title) return fail(std::move(clean_title).error());
  auto clean_description = model::normalise_description(description);
  if (!clean_description) return fail(std::move(clean_description).error());

  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  if (context) {
    auto live = visible.live_context(*context);
    if (!live) return fail(std::move(live).error());
  }
  const AddScan scan = scan_for_add(visible, context);
  // Completed items count too, so the list stays bounded however it is used.
  if (scan.not_removed >= model::limits::kItemsPerList) {
    return fail(Error(Error::Kind::TooManyItems));
  }

  // Snoozed items keep their place, so "top" goes before a snoozed first item.
  std::string rank;
  if (at_bottom || !scan.lowest_rank) {
    rank = rank::between(scan.highest_rank, std::nullopt, *random_);
  } else {
    rank = rank::between(std::nullopt, scan.lowest_rank, *random_);
  }

  const Uuid id = new_id();
  TOVLANE_TRY(enqueue_for_item(id, model::AddItem{std::move(*clean_title),
                                                  std::move(*clean_description), std::move(rank),
                                                  context}));
  return id;
}

Tovlane::Result<Uuid> Tovlane::add_new(const std::string& title,
                                       const std::optional<std::string>& description,
                                       const std::optional<Uuid>& context) {
  auto setting = store_.new_items();
  if (!setting) return fail(std::move(setting).error());
  const model::NewItems new_items = *setting;
  // The item and its pin land together or not at all.
  return in_transaction([&]() -> Result<Uuid> {
    auto id = add(title, description, new_items.placement == model::Placement::Bottom, context);
    if (!id) return id;
    if (new_items.pinned) TOVLANE_TRY(store_.set_pinned(*id, true));
    return id;
  });
}

Tovlane::Done Tovlane::retitle(const Uuid& id, const std::string& title) {
  auto clean = model::normalise_title(title);
  if (!clean) return fail(std::move(clean).error());
  auto item = existing(id);
  if (!item) return fail(std::move(item).error());
  if (item->title == *clean) return Unit{};
  return enqueue_for_item(id, model::RetitleItem{std::move(*clean)});
}

Tovlane::Done Tovlane::describe(const Uuid& id, const std::optional<std::string>& description) {
  auto clean = model::normalise_description(description);
  if (!clean) return fail(std::move(clean).error());
  auto item = existing(id);
  if (!item) return fail(std::move(item).error());
  if (item->description == *clean) return Unit{};
  return enqueue_for_item(id, model::DescribeItem{std::move(*clean)});
}

Tovlane::Done Tovlane::complete(const Uuid& id) {
  auto item = existing(id);
  if (!item) return fail(std::move(item).error());
  // Already completed: its pin stays too.
  if (item->status == model::Status::Completed) return Unit{};
  return in_transaction([&]() -> Done {
    TOVLANE_TRY(enqueue_for_item(id, model::CompleteItem{}));
    return store_.set_pinned(id, false);
  });
}

Tovlane::Done Tovlane::reopen(const Uuid& id) {
  auto item = existing(id);
  if (!item) return fail(std::move(item).error());
  if (item->status != model::Status::Completed) return Unit{};
  // The pin dropped at completion stays dropped.
  return enqueue_for_item(id, model::ReopenItem{});
}

Tovlane::Done Tovlane::remove(const Uuid& id) {
  auto item = existing(id);
  if (!item) return fail(std::move(item).error());
  return in_transaction([&]() -> Done {
    TOVLANE_TRY(enqueue_for_item(id, model::RemoveItem{}));
    return store_.set_pinned(id, false);
  });
}

Tovlane::Done Tovlane::snooze(const Uuid& id, Timestamp until) {
  // Stored times have whole seconds, so compare in whole seconds too.
  const Timestamp whole = model::whole_seconds(until);
  auto item = existing(id);
  if (!item) return fail(std::move(item).error());
  if (item->snoozed_until == whole) return Unit{};
  return enqueue_for_item(id, model::SnoozeItem{whole});
}

Tovlane::Done Tovlane::unsnooze(const Uuid& id) {
  auto item = existing(id);
  if (!item) return fail(std::move(item).error());
  if (!item->snoozed_until) return Unit{};
  return enqueue_for_item(id, model::UnsnoozeItem{});
}

Tovlane::Result<Uuid> Tovlane::add_note(const Uuid& id, const std::string& text, Timestamp now) {
  auto clean = model::normalise_note(text);
  if (!clean) return fail(std::move(clean).error());
  auto item = existing(id);
  if (!item) return fail(std::move(item).error());
  if (item->notes.size() >= model::limits::kNotesPerItem) {
    return fail(Error(Error::Kind::TooManyNotes));
  }
  const Uuid note_id = new_id();
  TOVLANE_TRY(enqueue_for_item(
      id, model::AddNote{note_id, std::move(*clean), model::whole_seconds(now)}));
  return note_id;
}

Tovlane::Done Tovlane::pin(const Uuid& id) {
  // Completed items may be pinned; removed ones may not.
  auto item = existing(id);
  if (!item) return fail(std::move(item).error());
  return beside_visible([&] { return store_.set_pinned(id, true); });
}

Tovlane::Done Tovlane::unpin(const Uuid& id) {
  return beside_visible([&] { return store_.set_pinned(id, false); });
}

}  // namespace tovlane
