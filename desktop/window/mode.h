#pragma once
// The panel's display mode, owned by the panel page: it is sent with
// `set_mode`, and the host sizes, shows or hides the main panel for it.
#include <array>
#include <string_view>

namespace tovlane::desktop::window {

enum class Mode { hidden, minimal, glance, top_ten };

struct ModeName {
  std::string_view name;
  Mode mode;
};

// The JSON texts, exactly as the pages send them.
inline constexpr std::array<ModeName, 4> kModeNames{{
    {"hidden", Mode::hidden},
    {"minimal", Mode::minimal},
    {"glance", Mode::glance},
    {"topTen", Mode::top_ten},
}};

}  // namespace tovlane::desktop::window
