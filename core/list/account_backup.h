#pragma once
// The names of the database backups a sign-in writes in the app's data
// folder.
#include <string>

#include "core/base/timestamp.h"

namespace tovlane {

// Before an adoption that keeps the list; written only while missing.
inline constexpr const char* kBeforeSignInBackup = "tovlane-before-sign-in.db";

// Before an adoption that empties the list:
// "tovlane-before-account-change-20260315T142501.123Z.db" (UTC, milliseconds
// truncated).
std::string account_change_backup(Timestamp time);

}  // namespace tovlane
