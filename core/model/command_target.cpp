/*
 * Reads a stored kind text back into a target and sorts changes into the three kinds. Reading
 * compares with the same to_string that kind_text() uses, so the spellings stay in one place.
 */
#include "core/model/command_target.h"

#include <variant>

namespace tovlane::model {

std::optional<CommandTarget> CommandTarget::from_stored(std::string_view kind_text, Uuid id) {
  if (kind_text == to_string(Kind::Item)) return item(id);
  if (kind_text == to_string(Kind::Context)) return context(id);
  // The id passed in is dropped here, so the target holds the nil UUID.
  if (kind_text == to_string(Kind::Preferences)) return preferences();
  return std::nullopt;
}

std::string_view CommandTarget::to_string(Kind kind) {
  switch (kind) {
    case Kind::Item:
      return "item";
    case Kind::Context:
      return "context";
    case Kind::Preferences:
      return "preferences";
  }
  return "item";
}

CommandTarget::Kind target_kind(const Change& change) {
  constexpr std::size_t kFirstContextChange = 17;      // createContext
  constexpr std::size_t kFirstPreferencesChange = 23;  // renameDefaultContext
  // Stops the build when CreateContext no longer sits at index 17.
  static_assert(std::is_same_v<std::variant_alternative_t<kFirstContextChange, Change>, CreateContext>);
  static_assert(
      std::is_same_v<std::variant_alternative_t<kFirstPreferencesChange, Change>, RenameDefaultContext>);
  // Indexes 0 to 16 are item changes, 17 to 22 context changes.
  if (change.index() < kFirstContextChange) return CommandTarget::Kind::Item;
  if (change.index() < kFirstPreferencesChange) return CommandTarget::Kind::Context;
  return CommandTarget::Kind::Preferences;
}

}  // namespace tovlane::model
