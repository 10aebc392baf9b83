#pragma once
// URLs read as web browsers read them: the WHATWG URL Standard's basic URL
// parser (no base URL) and its serialiser. Deep links arrive as such URLs,
// so a link a browser opens is one this app reads, and its query reaches the
// sign-in code exactly as it was written.
#include <optional>
#include <string>
#include <string_view>

namespace tovlane::desktop::account {

// The URL's serialised form, or none when the Standard's parser fails on it.
// White space and C0 controls at either end and tabs and newlines anywhere
// are dropped first; escapes stay as written ("%41" is not decoded) and a
// lone "%" stays a "%". Domains of special schemes that are not ASCII, or
// hold a Punycode label, go through UTS #46 as the Standard asks; text that
// is not UTF-8 fails.
std::optional<std::string> serialise_url(std::string_view input);

}  // namespace tovlane::desktop::account
