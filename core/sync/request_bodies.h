#pragma once
// The JSON bodies the client sends, compact, keys in a fixed order.
#include <span>
#include <string>
#include <string_view>

#include "core/base/expected.h"
#include "core/base/json_error.h"
#include "core/model/wire_command.h"

namespace tovlane::sync {

// {"email":…,"client":"tovlane"}: the address exactly as given.
std::string magic_link_request(std::string_view email);
// {"commands":[…]} in the caller's order.
Expected<std::string, JsonError> push_request(std::span<const model::WireCommand> commands);
// {"refreshToken":…}: for a refresh and for signing out.
std::string refresh_request(std::string_view refresh_token);

// A query value, application/x-www-form-urlencoded byte by byte: space is
// "+", letters, digits and "*-._" stay, every other byte is "%XX".
std::string form_encode(std::string_view value);

}  // namespace tovlane::sync
