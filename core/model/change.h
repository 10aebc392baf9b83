#pragma once
// `Change`: the one unit of user change. Every edit of the list is exactly one
// of these 30 kinds. A change says only what changes, never which record: the
// record travels beside it as the command's target (pending_command.h).
//
// The variant's alternatives stand in a fixed order (their index is part of
// the interface); each kind's fields stand in their declaration order, which
// is the order of the keys in the stored text form (change_json.h).
//
// A change checks none of its values: limits, normalisation and colours are
// the business of the operations that build changes and of replay.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/schedule_window.h"

namespace tovlane::model {

// --- Item changes (target: the item) --------------------------------------

// 0 "addItem": a new item.
struct AddItem {
  std::string title;
  std::optional<std::string> description;  // absent = none
  std::string rank;
  std::optional<Uuid> context_id;  // contextId; absent = the default context
  bool operator==(const AddItem&) const = default;
};

// 1 "retitleItem"
struct RetitleItem {
  std::string title;
  bool operator==(const RetitleItem&) const = default;
};

// 2 "describeItem"
struct DescribeItem {
  std::optional<std::string> description;  // absent = none
  bool operator==(const DescribeItem&) const = default;
};

// 3 "reprioritiseItem"
struct ReprioritiseItem {
  std::string rank;
  bool operator==(const ReprioritiseItem&) const = default;
};

// 4 "completeItem". Carries no time: replay takes the command's queue time.
struct CompleteItem {
  bool operator==(const CompleteItem&) const = default;
};

// 5 "reopenItem"
struct ReopenItem {
  bool operator==(const ReopenItem&) const = default;
};

// 6 "removeItem"
struct RemoveItem {
  bool operator==(const RemoveItem&) const = default;
};

// 7 "moveItemToContext"
struct MoveItemToContext {
  std::optional<Uuid> context_id;  // contextId; absent = the default context
  std::string rank;
  bool operator==(const MoveItemToContext&) const = default;
};

// 8 "snoozeItem"
struct SnoozeItem {
  Timestamp until;
  bool operator==(const SnoozeItem&) const = default;
};

// 9 "unsnoozeItem"
struct UnsnoozeItem {
  bool operator==(const UnsnoozeItem&) const = default;
};

// 10 "addNote"
struct AddNote {
  Uuid note_id;  // noteId
  std::string text;
  Timestamp added_at;  // addedAt
  bool operator==(const AddNote&) const = default;
};

// 11 "addAction"
struct AddAction {
  Uuid action_id;  // actionId
  std::string text;
  std::string rank;
  bool operator==(const AddAction&) const = default;
};

// 12 "renameAction"
struct RenameAction {
  Uuid action_id;  // actionId
  std::string text;
  bool operator==(const RenameAction&) const = default;
};

// 13 "completeAction"
struct CompleteAction {
  Uuid action_id;  // actionId
  bool operator==(const CompleteAction&) const = default;
};

// 14 "reopenAction"
struct ReopenAction {
  Uuid action_id;  // actionId
  bool operator==(const ReopenAction&) const = default;
};

// 15 "moveAction"
struct MoveAction {
  Uuid action_id;  // actionId
  std::string rank;
  bool operator==(const MoveAction&) const = default;
};

// 16 "removeAction"
struct RemoveAction {
  Uuid action_id;  // actionId
  bool operator==(const RemoveAction&) const = default;
};

// --- Context changes (target: the context) -----------------------------------

// 17 "createContext"
struct CreateContext {
  std::string name;
  std::string colour;
  bool operator==(const CreateContext&) const = default;
};

// 18 "renameContext"
struct RenameContext {
  std::string name;
  bool operator==(const RenameContext&) const = default;
};

// 19 "recolourContext"
struct RecolourContext {
  std::string colour;
  bool operator==(const RecolourContext&) const = default;
};

// 20 "scheduleContext": the whole new schedule, windows in the order given.
struct ScheduleContext {
  std::vector<schedule::Window> schedule;
  bool operator==(const ScheduleContext&) const = default;
};

// 21 "changeContextNudge"
struct ChangeContextNudge {
  std::optional<std::uint32_t> nudge_minutes;  // nudgeMinutes; absent = none of its own
  bool operator==(const ChangeContextNudge&) const = default;
};

// 22 "removeContext"
struct RemoveContext {
  bool operator==(const RemoveContext&) const = default;
};

// --- Preference changes (target: the preferences) ----------------------------

// 23 "renameDefaultContext"
struct RenameDefaultContext {
  std::string name;
  bool operator==(const RenameDefaultContext&) const = default;
};

// 24 "recolourDefaultContext"
struct RecolourDefaultContext {
  std::string colour;
  bool operator==(const RecolourDefaultContext&) const = default;
};

// 25 "changeDefaultContextNudge"
struct ChangeDefaultContextNudge {
  std::optional<std::uint32_t> nudge_minutes;  // nudgeMinutes; absent = none of its own
  bool operator==(const ChangeDefaultContextNudge&) const = default;
};

// 26 "changeNudgeInterval": the list-wide interval.
struct ChangeNudgeInterval {
  std::uint32_t nudge_minutes = 0;  // nudgeMinutes
  bool operator==(const ChangeNudgeInterval&) const = default;
};

// 27 "changeNudgeSound"
struct ChangeNudgeSound {
  bool sound = false;
  bool operator==(const ChangeNudgeSound&) const = default;
};

// 28 "switchContext": the switch by hand.
struct SwitchContext {
  std::optional<Uuid> context_id;  // contextId; absent = the default context
  std::optional<Timestamp> until;  // absent = no end
  bool operator==(const SwitchContext&) const = default;
};

// 29 "clearContextSwitch"
struct ClearContextSwitch {
  bool operator==(const ClearContextSwitch&) const = default;
};

// In this order; `change.index()` is the kind's fixed position 0 to 29.
using Change = std::variant<
    AddItem, RetitleItem, DescribeItem, ReprioritiseItem, CompleteItem, ReopenItem, RemoveItem,
    MoveItemToContext, SnoozeItem, UnsnoozeItem, AddNote, AddAction, RenameAction, CompleteAction,
    ReopenAction, MoveAction, RemoveAction,
    CreateContext, RenameContext, RecolourContext, ScheduleContext, ChangeContextNudge,
    RemoveContext,
    RenameDefaultContext, RecolourDefaultContext, ChangeDefaultContextNudge, ChangeNudgeInterval,
    ChangeNudgeSound, SwitchContext, ClearContextSwitch>;

inline constexpr std::size_t kChangeKinds = std::variant_size_v<Change>;
static_assert(kChangeKinds == 30);

// The tags (the JSON value of `type`), in variant order.
inline constexpr std::array<std::string_view, kChangeKinds> kChangeTags = {
    "addItem",          "retitleItem",        "describeItem",          "reprioritiseItem",
    "completeItem",     "reopenItem",         "removeItem",            "moveItemToContext",
    "snoozeItem",       "unsnoozeItem",       "addNote",               "addAction",
    "renameAction",     "completeAction",     "reopenAction",          "moveAction",
    "removeAction",     "createContext",      "renameContext",         "recolourContext",
    "scheduleContext",  "changeContextNudge", "removeContext",         "renameDefaultContext",
    "recolourDefaultContext", "changeDefaultContextNudge", "changeNudgeInterval",
    "changeNudgeSound", "switchContext",      "clearContextSwitch"};

// The change's tag, e.g. "addItem".
inline std::string_view tag(const Change& change) { return kChangeTags[change.index()]; }

}  // namespace tovlane::model
