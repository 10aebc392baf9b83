/*
 * Runs app_data_dir on a table of made-up environments, each served by a lambda in place of the
 * real one, so the process environment plays no part.
 */
#include "desktop/framework/data_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace tovlane::desktop {
namespace {

TEST(AppDataDir, FollowsXdgDataHomeWhenItIsAbsolute) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string expected;  // empty: an error
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/data/app.tovlane"},
      {{{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/u"}}, "/home/u/.local/share/app.tovlane"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/app.tovlane"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/app.tovlane"},
      {{}, ""},
      {{{"HOME", "relative"}}, ""},
  };
  for (const Case& c : cases) {
    auto env = [&](const char* name) -> std::optional<std::string> {
      auto found = c.env.find(name);
      // A missing name gives nullopt while an empty value is passed on, which keeps unset and
      // empty as separate rows.
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    auto dir = app_data_dir(env, "app.tovlane");
    if (c.expected.empty()) {
      EXPECT_FALSE(dir.ok());
    } else {
      // Stops the test before a failed result is dereferenced below.
      ASSERT_TRUE(dir.ok()) << c.expected;
      EXPECT_EQ(dir->string(), c.expected);
    }
  }
}

}  // namespace
}  // namespace tovlane::desktop
