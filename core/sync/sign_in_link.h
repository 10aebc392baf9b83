#pragma once
// The texts that carry a sign-in code: a deep link
// (tovlane://auth/callback?token=CODE) or what the user pastes.
#include <string_view>

namespace tovlane {

// True exactly when the text begins with "tovlane://auth/callback", byte for
// byte (case matters); nothing after the prefix is looked at.
bool is_sign_in_link(std::string_view text);

// The code: after the first "token=" up to the next "&" (or the end), else
// the whole text, trimmed of white space first. A part of the input, used
// unchanged (no percent-decoding).
std::string_view code_from(std::string_view text);

}  // namespace tovlane
