#pragma once
// The text of "window-anchor.json", which keeps the panel's anchor across
// restarts. Written in one fixed form; read leniently: members in any
// order, other keys skipped, "monitor" optional, integer insets accepted.
#include <optional>
#include <string>
#include <string_view>

#include "desktop/window/anchor.h"

namespace tovlane::desktop::window {

inline constexpr const char* kAnchorFileName = "window-anchor.json";

// The file's exact bytes: one member a line, two-space indent, no line feed
// after the closing brace. Numbers are the shortest text that reads back the
// same, with ".0" added to whole ones; a number that is not finite is null.
std::string anchor_file_text(const Anchor& anchor);

// The anchor in the text, or none when the text is not a readable anchor.
std::optional<Anchor> read_anchor_file(std::string_view text);

}  // namespace tovlane::desktop::window
