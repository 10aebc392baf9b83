#pragma once
// A domain's ASCII form by Unicode IDNA Compatibility Processing (UTS #46),
// with the options the URL Standard's "domain to ASCII" gives it: bidi and
// joiner checks, nontransitional processing, no STD3 rules, no check of the
// DNS lengths, hyphens anywhere.
#include <optional>
#include <string>
#include <string_view>

namespace tovlane::desktop::account {

// `domain` is UTF-8. None when UTS #46 records an error, or the result is
// empty.
std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace tovlane::desktop::account
