#pragma once
// The URLs of one deep-link delivery as the account side reads them.
#include <optional>
#include <string>
#include <vector>

namespace tovlane::desktop::account {

// Each URL read as a browser reads it (web_url.h) and written out again, so
// that the sign-in link test sees a normal form (a scheme in capitals reads
// in lower case; percent-escapes stay as they came). None when any one URL
// does not parse: a delivery is taken whole or not at all.
std::optional<std::vector<std::string>> serialised_urls(const std::vector<std::string>& delivery);

}  // namespace tovlane::desktop::account
