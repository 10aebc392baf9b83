/*
 * Checks how a locale name turns into a language tag and which environment variable supplies that
 * name. The first test passes names straight to language_tag; the second backs an Environment
 * callback with a map and calls language. Both walk a table of inputs and expected results, and a
 * failure prints the input.
 */
#include "desktop/usage/language.h"

#include <gtest/gtest.h>

#include <map>

namespace tovlane::desktop::usage {
namespace {

TEST(LanguageTest, LocaleNamesBecomeLanguageTags) {
  // Text from the dot or the @ on is cut and the underscore becomes a hyphen: "de_DE.UTF-8@euro"
  // gives "de-DE". "C", "POSIX" and names with nothing before the cut give none.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"en_GB.UTF-8", "en-GB"},  {"en_GB@euro", "en-GB"}, {"de_DE.UTF-8@euro", "de-DE"},
      {"sr_RS@latin", "sr-RS"},  {"fr", "fr"},            {"C", std::nullopt},
      {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt}, {"", std::nullopt},
      {".UTF-8", std::nullopt},  {"@euro", std::nullopt},
      // Not UTF-8: each stray byte becomes U+FFFD, valid text is kept.
      {"d\xE9_CH.ISO-8859-1", "d\uFFFD-CH"}, {"\xFF\xFE", "\uFFFD\uFFFD"}, {"\xE2\x82_x", "\uFFFD\uFFFD-x"},
      {"\xC3\xA9s_ES", "\u00E9s-ES"},
  };
  for (const auto& [locale, tag] : cases) EXPECT_EQ(language_tag(locale), tag) << locale;
}

TEST(LanguageTest, TheFirstSetVariableOfLcAllLcMessagesAndLangDecides) {
  using Variables = std::map<std::string, std::string>;
  // LC_ALL set to "C" still decides, so that row expects none and not the "en-GB" of LANG.
  const std::vector<std::pair<Variables, std::optional<std::string>>> cases = {
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_GB.UTF-8"}}, "de-DE"},
      {{{"LC_MESSAGES", "fr_FR"}, {"LANG", "en_GB.UTF-8"}}, "fr-FR"},
      {{{"LANG", "en_GB.UTF-8"}}, "en-GB"},
      {{{"LC_ALL", ""}, {"LANG", "en_GB.UTF-8"}}, "en-GB"},  // empty counts as unset
      {{{"LC_ALL", "C"}, {"LANG", "en_GB.UTF-8"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [variables, tag] : cases) {
    Environment environment = [&variables](const char* name) -> std::optional<std::string> {
      auto found = variables.find(name);
      // An absent key gives nullopt but a stored "" is returned as it is, so the table can tell
      // unset from empty.
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(language(environment), tag) << testing::PrintToString(variables);
  }
}

}  // namespace
}  // namespace tovlane::desktop::usage
