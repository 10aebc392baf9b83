#pragma once
// The account state the settings page shows, built on request.
#include <optional>
#include <string>

#include "core/base/timestamp.h"

namespace tovlane {

struct AccountView {
  bool signed_in = false;                 // signedIn: a session is stored, whatever its expiry
  std::optional<std::string> email;       // the session's address
  bool syncing = false;
  std::optional<Timestamp> last_synced;   // lastSynced
  std::optional<std::string> problem;
  std::optional<std::string> list_email;  // listEmail: whose list this computer holds

  // One compact object, keys in the order above:
  // {"signedIn":false,"email":null,"syncing":false,"lastSynced":null,"problem":null,"listEmail":null}
  std::string to_json() const;

  bool operator==(const AccountView&) const = default;
};

}  // namespace tovlane
