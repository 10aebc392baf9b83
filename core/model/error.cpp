/*
 * Builds errors and turns them into text: one wording for the user, one for logs and tests. The
 * kind and its payload are set together at construction, and the text methods rely on that pairing
 * when they read the payload through the accessors. The numbers and colour names in the user's
 * text come from the shared limits and palette, so a changed limit changes its message too.
 */
#include "core/model/error.h"

#include <ostream>
#include <string>

#include "core/model/limits.h"
#include "core/model/palette.h"

namespace tovlane::model {
namespace {

// The separator goes in front of a name once something has been written, so none leads or trails:
// "orange, sky, emerald". The order is that of kPalette.
std::string palette_names() {
  std::string out;
  for (std::string_view name : kPalette) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

Error::Error(Kind kind) : kind_(kind) {
  // Meant for the variants without payload; the others get an empty one
  // rather than a missing one, so message() always has something to print.
  switch (kind) {
    case Kind::ItemNotFound:
    case Kind::ContextNotFound: payload_ = Uuid(); break;
    case Kind::Storage: payload_ = std::string(); break;
    case Kind::Corrupt: payload_ = JsonError{}; break;
    // The other kinds keep std::monostate, the variant's first alternative, so id(),
    // storage_message() and json_error() all return null for them.
    default: break;
  }
}

// These four go through the private constructor, where the argument's type selects the variant
// alternative that the kind's accessor later looks for.
Error Error::item_not_found(Uuid id) { return Error(Kind::ItemNotFound, id); }
Error Error::context_not_found(Uuid id) { return Error(Kind::ContextNotFound, id); }
Error Error::storage(std::string message) { return Error(Kind::Storage, std::move(message)); }
Error Error::corrupt(JsonError cause) { return Error(Kind::Corrupt, std::move(cause)); }

// Plain to_string here is the std one for the numeric limits; ids are written by Uuid's own member
// function.
std::string Error::message() const {
  using std::to_string;
  switch (kind_) {
    case Kind::InvalidTitle:
      return "an item needs a title of 1 to " + to_string(limits::kTitle) + " characters";
    case Kind::DescriptionTooLong:
      return "a description is at most " + to_string(limits::kDescription) + " characters";
    case Kind::InvalidNote:
      return "a note needs 1 to " + to_string(limits::kNote) + " characters";
    case Kind::InvalidAction:
      return "a next action needs 1 to " + to_string(limits::kAction) + " characters";
    case Kind::InvalidContextName:
      return "a context needs a name of 1 to " + to_string(limits::kContextName) + " characters";
    case Kind::InvalidColour:
      return "a colour is one of " + palette_names();
    case Kind::InvalidSchedule:
      return "a schedule has at most " + to_string(limits::kWindowsPerSchedule) +
             " windows, each with days 1 to 7 and different HH:MM start and end times";
    case Kind::InvalidNudgeInterval:
      return "a nudge interval is 0 to " + to_string(limits::kNudgeInterval) + " minutes";
    case Kind::TooManyNotes:
      return "an item has at most " + to_string(limits::kNotesPerItem) + " notes";
    case Kind::TooManyActions:
      return "an item has at most " + to_string(limits::kActionsPerItem) +
             " next actions; remove one to add another";
    case Kind::TooManyItems:
      return "the list has at most " + to_string(limits::kItemsPerList) +
             " items, counting completed ones; remove some to add more";
    case Kind::TooManyContexts:
      return "the list has at most " + to_string(limits::kContextsPerList) + " contexts; remove one to add another";
    // From here on the payload is dereferenced without a null check. That holds because both
    // constructor paths store the alternative belonging to the kind; a new kind with a payload
    // needs the same in the constructor's switch.
    case Kind::ItemNotFound:
      return "item " + id()->to_string() + " does not exist";
    case Kind::ContextNotFound:
      return "context " + id()->to_string() + " does not exist";
    case Kind::Storage:
      return "storage failed: " + *storage_message();
    case Kind::Corrupt:
      return "stored data is unreadable: " + json_error()->message;
  }
  // Reached only by a value outside the enum.
  return {};
}

std::optional<std::string> Error::source() const {
  // An empty storage message still counts as a source, so this returns an empty string and not
  // nullopt.
  if (const std::string* message = storage_message()) return *message;
  if (const JsonError* cause = json_error()) return cause->message;
  return std::nullopt;
}

std::string Error::debug_text() const {
  std::string out = kind_name(kind_);
  // The variant holds one alternative at a time, so at most one of these two parts is added. A
  // storage error with an empty message gives "Storage()".
  if (const Uuid* payload = id()) out += "(" + payload->to_string() + ")";
  if (const std::optional<std::string> cause = source()) out += "(" + *cause + ")";
  return out;
}

const char* kind_name(Error::Kind kind) {
  using Kind = Error::Kind;
  // There is no default label, so a compiler that warns about unhandled enum values can point out
  // a kind missing here.
  switch (kind) {
    case Kind::InvalidTitle: return "InvalidTitle";
    case Kind::DescriptionTooLong: return "DescriptionTooLong";
    case Kind::InvalidNote: return "InvalidNote";
    case Kind::InvalidAction: return "InvalidAction";
    case Kind::InvalidContextName: return "InvalidContextName";
    case Kind::InvalidColour: return "InvalidColour";
    case Kind::InvalidSchedule: return "InvalidSchedule";
    case Kind::InvalidNudgeInterval: return "InvalidNudgeInterval";
    case Kind::TooManyNotes: return "TooManyNotes";
    case Kind::TooManyActions: return "TooManyActions";
    case Kind::TooManyItems: return "TooManyItems";
    case Kind::TooManyContexts: return "TooManyContexts";
    case Kind::ItemNotFound: return "ItemNotFound";
    case Kind::ContextNotFound: return "ContextNotFound";
    case Kind::Storage: return "Storage";
    case Kind::Corrupt: return "Corrupt";
  }
  return "Error";
}

std::ostream& operator<<(std::ostream& out, const Error& error) { return out << error.debug_text(); }

}  // namespace tovlane::model
