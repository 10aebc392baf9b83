#pragma once
// Where the embedded pages live: one custom scheme, one origin.
#include <string>
#include <string_view>

namespace tovlane::desktop {

inline constexpr std::string_view kPageScheme = "tovlane-app";
inline constexpr std::string_view kPageOrigin = "tovlane-app://localhost";

// "settings.html" -> "tovlane-app://localhost/settings.html".
std::string page_url(std::string_view page);

// Whether a URL is one of our pages: our scheme and host exactly, no user
// info, no port.
bool is_own_page_url(std::string_view url);

}  // namespace tovlane::desktop
