#pragma once
// The user's language as a tag (en-GB), from the process locale.
#include <optional>
#include <string>
#include <string_view>

#include "desktop/framework/data_dir.h"

namespace tovlane::desktop::usage {

// A locale name (language_TERRITORY.codeset@modifier) as a language tag:
// codeset and modifier dropped, "_" becomes "-", bytes that are not UTF-8
// replaced by U+FFFD. None for "C", "POSIX" and an empty name.
std::optional<std::string> language_tag(std::string_view locale);

// The locale that messages are shown in: the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty, as a language tag.
std::optional<std::string> language(const Environment& environment);

// The same, from this process's environment.
std::optional<std::string> language();

}  // namespace tovlane::desktop::usage
