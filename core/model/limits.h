#pragma once
// The list's limits, shared by the checks that enforce them and the messages
// that state them. Text limits count UTF-16 code units after trimming.
#include <cstddef>
#include <cstdint>

namespace tovlane::model::limits {

inline constexpr std::size_t kTitle = 200;
inline constexpr std::size_t kDescription = 20000;
inline constexpr std::size_t kNote = 2000;
inline constexpr std::size_t kAction = 200;
inline constexpr std::size_t kContextName = 40;
inline constexpr std::size_t kWindowsPerSchedule = 14;
inline constexpr std::uint32_t kNudgeInterval = 1440;
inline constexpr std::size_t kNotesPerItem = 200;
inline constexpr std::size_t kActionsPerItem = 100;
inline constexpr std::size_t kItemsPerList = 5000;
inline constexpr std::size_t kContextsPerList = 50;

}  // namespace tovlane::model::limits
