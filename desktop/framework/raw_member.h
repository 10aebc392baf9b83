#pragma once
// The JSON text of one member of an object, exactly as it was sent, so that
// a reader can refuse what a parsed object has already dropped (a repeated
// key).
#include <optional>
#include <string>
#include <string_view>

namespace tovlane::desktop {

// The text of the last member `key` of the top-level object in `text`; none
// when the text is not an object or has no such member.
std::optional<std::string> raw_member_text(std::string_view text, std::string_view key);

}  // namespace tovlane::desktop
