#pragma once
// The error of every JSON reader in the core: a message that names the fault
// and, for text input, where it is ("... at line L column C"). It never quotes
// the input, so a secret in a malformed document cannot reach the screen.
#include <string>

namespace tovlane {

struct JsonError {
  std::string message;
  bool operator==(const JsonError&) const = default;
};

}  // namespace tovlane
