#pragma once
// The colour names a context may take, in palette order. The order is shown
// to the user (in the colour error's message and the settings page).
#include <array>
#include <string_view>

namespace tovlane::model {

inline constexpr std::array<std::string_view, 7> kPalette = {
    "orange", "sky", "emerald", "violet", "rose", "amber", "slate"};

inline constexpr bool is_palette_colour(std::string_view name) {
  for (std::string_view colour : kPalette) {
    if (colour == name) return true;
  }
  return false;
}

}  // namespace tovlane::model
