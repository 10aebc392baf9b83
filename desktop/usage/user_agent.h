#pragma once
// The user agent of usage posts: a browser-like platform part, then
// "Tovlane/" and the version.
#include <string>
#include <string_view>

namespace tovlane::desktop::usage {

// "Mozilla/5.0 (X11; Linux <machine>) AppleWebKit/605.1.15 (KHTML, like
// Gecko) Tovlane/<version>".
std::string user_agent(std::string_view version, std::string_view machine);

// The same with this computer's machine name as uname gives it (x86_64).
std::string user_agent(std::string_view version);

}  // namespace tovlane::desktop::usage
