#include "desktop/usage/language.h"

#include "core/base/text.h"

namespace tovlane::desktop::usage {

std::optional<std::string> language_tag(std::string_view locale) {
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  // Locale names are bytes; the tag goes into a JSON body.
  std::string tag = with_invalid_utf8_replaced(name);
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

std::optional<std::string> language(const Environment& environment) {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // An empty variable counts as unset, as it does for the C library.
    std::optional<std::string> value = environment(variable);
    if (value && !value->empty()) return language_tag(*value);
  }
  return std::nullopt;
}

std::optional<std::string> language() { return language(process_environment()); }

}  // namespace tovlane::desktop::usage
