/*
 * Builds a file name from an instant's UTC date and time, so that names sort by time and differ
 * from one millisecond to the next.
 */
#include "core/list/account_backup.h"

#include <cstdio>

namespace tovlane {

std::string account_change_backup(Timestamp time) {
  const CivilDate date = civil_from_days(time.unix_days());
  const std::int64_t second_of_day = time.seconds_of_day();
  char stamp[64];
  // Second 51901 of a day splits into 14, 25 and 1: "142501".
  std::snprintf(stamp, sizeof stamp, "%04lld%02u%02uT%02lld%02lld%02lld.%03uZ", static_cast<long long>(date.year),
                date.month, date.day, static_cast<long long>(second_of_day / 3600),
                static_cast<long long>(second_of_day / 60 % 60), static_cast<long long>(second_of_day % 60),
                time.nanoseconds() / 1'000'000);
  return std::string("tovlane-before-account-change-") + stamp + ".db";
}

}  // namespace tovlane
