#pragma once
// The one error type of the core. Its message is shown to the user unchanged,
// so the texts are part of the interface.
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

#include "core/base/json_error.h"
#include "core/base/uuid.h"

namespace tovlane::model {

class Error {
 public:
  // In declaration order.
  enum class Kind {
    InvalidTitle,
    DescriptionTooLong,
    InvalidNote,
    InvalidAction,
    InvalidContextName,
    InvalidColour,
    InvalidSchedule,
    InvalidNudgeInterval,
    TooManyNotes,
    TooManyActions,
    TooManyItems,
    TooManyContexts,
    ItemNotFound,    // payload: the item's id
    ContextNotFound, // payload: the context's id
    Storage,         // payload: the database's (or credential store's) message
    Corrupt,         // payload: the JSON reader's error
  };

  // A variant without payload (InvalidTitle ... TooManyContexts). Use with
  // fail(): `return fail(Error::Kind::InvalidTitle);`.
  explicit Error(Kind kind);

  static Error item_not_found(Uuid id);
  static Error context_not_found(Uuid id);
  static Error storage(std::string message);
  static Error corrupt(JsonError cause);

  Kind kind() const { return kind_; }

  // The text the user sees, e.g. "an item needs a title of 1 to 200 characters".
  std::string message() const;

  // The cause's own message: the database's (Storage) or the JSON reader's
  // (Corrupt); nothing for every other variant.
  std::optional<std::string> source() const;

  // The variant's name, then its payload in parentheses where it has one:
  // "InvalidTitle", "ItemNotFound(5d2f0a3e-...)", "Corrupt(missing field ...)".
  std::string debug_text() const;

  // Payload accessors; null when this variant has no such payload.
  const Uuid* id() const { return std::get_if<Uuid>(&payload_); }
  const std::string* storage_message() const { return std::get_if<std::string>(&payload_); }
  const JsonError* json_error() const { return std::get_if<JsonError>(&payload_); }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::variant<std::monostate, Uuid, std::string, JsonError> payload)
      : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  std::variant<std::monostate, Uuid, std::string, JsonError> payload_;
};

// The variant's name as written in debug text ("InvalidTitle").
const char* kind_name(Error::Kind kind);

// The debug text, so test failures show which error it was.
std::ostream& operator<<(std::ostream& out, const Error& error);

}  // namespace tovlane::model
