#pragma once
// One page of the server's state, as a pull answers it: the items, contexts
// and preferences changed after the client's cursor, the server's new cursor,
// and whether more follows. Read only: the client never writes these.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_reader.h"
#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/records.h"
#include "core/model/schedule_window.h"

namespace tovlane::sync {

struct PulledItem {
  Uuid id;
  std::optional<Uuid> context_id;  // contextId; absent = the default context
  std::string title;
  std::optional<std::string> description;
  std::string rank;
  model::Status status = model::Status::Open;
  std::optional<Timestamp> snoozed_until;  // snoozedUntil
  std::vector<model::Note> notes;
  std::vector<model::Action> actions;
  std::optional<Timestamp> completed_at;  // completedAt
  bool removed = false;
  std::int64_t version = 0;
  std::int64_t change_seq = 0;  // changeSeq: carried, not used

  bool operator==(const PulledItem&) const = default;
};

struct PulledContext {
  Uuid id;
  std::string name;
  std::string colour;
  std::vector<schedule::Window> schedule;
  std::optional<std::uint32_t> nudge_minutes;  // nudgeMinutes
  bool removed = false;
  std::int64_t version = 0;
  std::int64_t change_seq = 0;

  bool operator==(const PulledContext&) const = default;
};

// The keys of Preferences, plus changeSeq.
struct PulledPreferences {
  std::string default_context_name;
  std::string default_context_colour;
  std::optional<std::uint32_t> default_context_nudge_minutes;
  std::uint32_t nudge_minutes = 0;
  bool nudge_sound = false;
  std::optional<model::ContextSwitch> context_switch;
  std::int64_t version = 0;
  std::int64_t change_seq = 0;

  bool operator==(const PulledPreferences&) const = default;
};

struct PullPage {
  std::vector<PulledItem> items;
  std::vector<PulledContext> contexts;
  std::optional<PulledPreferences> preferences;  // absent: unchanged
  std::int64_t cursor = 0;
  bool has_more = false;  // hasMore

  bool operator==(const PullPage&) const = default;
};

// Reads a pull answer's body in one pass, each value straight into its field;
// values under unknown keys are skipped at any depth. The first fault fails
// the whole page, with the reader's message and position.
json::Result<PullPage> read_pull_page(std::string_view bytes);

}  // namespace tovlane::sync
