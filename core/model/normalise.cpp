/*
 * Turns raw text into the form a change may carry, or into the error for its field. Titles, notes,
 * actions and context names share one trimming check and differ only in limit and error kind;
 * descriptions and colours follow their own rules.
 */
#include "core/model/normalise.h"

#include <cstddef>

#include "core/base/text.h"
#include "core/model/limits.h"
#include "core/model/palette.h"

namespace tovlane::model {
namespace {

// The trimmed text when it takes 1 to max_units UTF-16 units, else `error`.
Expected<std::string, Error> trimmed_within(std::string_view text, std::size_t max_units,
                                            Error::Kind error) {
  const std::string_view trimmed = trim_white_space(text);
  // Counted after trimming, so outer white space never uses up the limit. Blank text comes out as
  // 0 units and is refused.
  const std::size_t units = utf16_length(trimmed);
  if (units == 0 || units > max_units) return fail(Error(error));
  return std::string(trimmed);
}

}  // namespace

Expected<std::string, Error> normalise_title(std::string_view text) {
  return trimmed_within(text, limits::kTitle, Error::Kind::InvalidTitle);
}

Expected<std::optional<std::string>, Error> normalise_description(
    const std::optional<std::string>& text) {
  // Trimming serves only to detect blank text here; the count and the result below use the
  // original.
  if (!text || trim_white_space(*text).empty()) return std::optional<std::string>();
  if (utf16_length(*text) > limits::kDescription) return fail(Error(Error::Kind::DescriptionTooLong));
  return std::optional<std::string>(*text);
}

Expected<std::string, Error> normalise_note(std::string_view text) {
  return trimmed_within(text, limits::kNote, Error::Kind::InvalidNote);
}

Expected<std::string, Error> normalise_action(std::string_view text) {
  return trimmed_within(text, limits::kAction, Error::Kind::InvalidAction);
}

Expected<std::string, Error> normalise_context_name(std::string_view text) {
  return trimmed_within(text, limits::kContextName, Error::Kind::InvalidContextName);
}

Expected<std::string, Error> validate_colour(std::string_view text) {
  // No trimming or case folding first, so " sky" and "Orange" are refused.
  if (!is_palette_colour(text)) return fail(Error(Error::Kind::InvalidColour));
  return std::string(text);
}

}  // namespace tovlane::model
