#pragma once
// The strict JSON parser (RFC 8259): UTF-8 checked, \u escapes checked
// (surrogates must pair), nesting limited so hostile input cannot exhaust the
// stack, and only white space allowed after the value. Error texts name the
// fault and its line and column and never quote the input.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/expected.h"
#include "core/base/json_error.h"
#include "core/base/json_value.h"

namespace tovlane::json {

// Arrays and objects nested deeper than this fail ("recursion limit exceeded").
inline constexpr std::size_t kMaxDepth = 128;

// Parses one whole document (text or bytes).
Expected<Value, JsonError> parse(std::string_view text);

// One member of a top-level object, its value kept as the text that was sent
// ([begin, end) in the document) for parse() to read when someone needs it.
struct RawMember {
  std::string key;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Checks one whole document with parse()'s rules but at any depth, without
// recursion and keeping nothing but the places of its top-level members. For
// messages of which only some members are read: a member nested deeper than
// kMaxDepth fails only when it is parsed. The document must be an object
// ("invalid type: ..., expected a map" otherwise).
Expected<std::vector<RawMember>, JsonError> object_members(std::string_view text);

}  // namespace tovlane::json
