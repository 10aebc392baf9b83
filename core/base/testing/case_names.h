#pragma once
// Readable names for the cases of parameterized tests: without them GoogleTest
// numbers the cases and prints each one as a dump of its bytes.
#include <cctype>
#include <string>
#include <string_view>

namespace tovlane::testing {

// Letters and digits, each word capitalised: "start is inclusive" →
// "StartIsInclusive", "Europe/Berlin" → "EuropeBerlin".
inline std::string case_name(std::string_view text) {
  std::string name;
  bool word_start = true;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      name += static_cast<char>(word_start ? std::toupper(c) : c);
      word_start = false;
    } else {
      word_start = true;
    }
  }
  return name.empty() ? std::string("Empty") : name;
}

// The name generator for cases that describe themselves in their member
// `Field`.
template <auto Field>
struct NamedBy {
  template <class Info>
  std::string operator()(const Info& info) const {
    return case_name(info.param.*Field);
  }
};

}  // namespace tovlane::testing
