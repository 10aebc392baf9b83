#pragma once
// Checks and cleans the texts a list operation receives before it records a
// change. Replay trusts whatever a change carries, so these are the only
// gate: every limit is counted here, in UTF-16 code units as the pages count.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/expected.h"
#include "core/model/error.h"

namespace tovlane::model {

// Trimmed of White_Space at both ends; 1 to 200 units, else InvalidTitle.
Expected<std::string, Error> normalise_title(std::string_view text);

// Absent when absent, empty or only White_Space. Otherwise kept exactly as
// entered (untrimmed) and counted so: over 20000 units is DescriptionTooLong.
Expected<std::optional<std::string>, Error> normalise_description(
    const std::optional<std::string>& text);

// Trimmed; 1 to 2000 units, else InvalidNote.
Expected<std::string, Error> normalise_note(std::string_view text);

// Trimmed; 1 to 200 units, else InvalidAction.
Expected<std::string, Error> normalise_action(std::string_view text);

// Trimmed; 1 to 40 units, else InvalidContextName.
Expected<std::string, Error> normalise_context_name(std::string_view text);

// Exactly one of the palette names (lower case, untrimmed), else InvalidColour.
Expected<std::string, Error> validate_colour(std::string_view text);

}  // namespace tovlane::model
