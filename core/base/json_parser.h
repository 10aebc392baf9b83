#pragma once
// The strict JSON parser (RFC 8259): UTF-8 checked, \u escapes checked
// (surrogates must pair), nesting limited so hostile input cannot exhaust the
// stack, and only white space allowed after the value. Error texts name the
// fault and its line and column and never quote the input.
#include <cstddef>
#include <string_view>

#include "core/base/expected.h"
#include "core/base/json_error.h"
#include "core/base/json_value.h"

namespace tovlane::json {

// Arrays and objects nested deeper than this fail ("recursion limit exceeded").
inline constexpr std::size_t kMaxDepth = 128;

// Parses one whole document (text or bytes).
Expected<Value, JsonError> parse(std::string_view text);

}  // namespace tovlane::json
