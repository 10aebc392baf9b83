#pragma once
// A failure of the sync client in words for the user, shown unchanged. Its
// text never quotes a code, a token or an address.
#include <string>

#include "core/model/error.h"

namespace tovlane {

struct SyncError;

struct Problem {
  std::string message;

  // The core error's message.
  static Problem from(const model::Error& error);
  // The sync error's message.
  static Problem from(const SyncError& error);
  // For a list lock left poisoned by a failed holder.
  static Problem unavailable();

  bool operator==(const Problem&) const = default;
};

}  // namespace tovlane
