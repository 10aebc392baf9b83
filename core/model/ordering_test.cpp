#include "core/model/ordering.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace tovlane::model {
namespace {

std::vector<std::string> context_order(const std::vector<std::string>& names) {
  std::vector<Context> contexts;
  for (std::size_t i = 0; i < names.size(); ++i) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012zx", names.size() - i);
    contexts.push_back(Context{*Uuid::parse(text), names[i]});
  }
  sort_contexts(contexts);
  std::vector<std::string> order;
  for (const Context& context : contexts) order.push_back(context.name);
  return order;
}

// Names whose lower-case forms differ between locales in g_utf8_strdown:
// Turkish maps I to dotless ı (after "j" in UTF-8) and İ to plain i.
const std::vector<std::string> kNames = {"ja", "Iris", "Ink", "İzmir", "ıslak", "ΣΟΦΊΑ", "Σ", "apple", "Zebra"};
const std::vector<std::string> kOrder = {"apple", "Ink", "Iris", "İzmir", "ja", "Zebra", "ıslak", "Σ", "ΣΟΦΊΑ"};

class ContextOrderUnderLocale : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { before_ = std::setlocale(LC_ALL, nullptr); }
  void TearDown() override { std::setlocale(LC_ALL, before_.c_str()); }
  std::string before_;
};

TEST_P(ContextOrderUnderLocale, IsTheSame) {
  ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam() << " is missing (scripts/setup generates it)";
  EXPECT_EQ(context_order(kNames), kOrder);
}

INSTANTIATE_TEST_SUITE_P(Locales, ContextOrderUnderLocale, ::testing::Values("C.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8"),
                         [](const auto& info) {
                           const std::string locale = info.param;
                           return locale.substr(0, locale.find('.'));
                         });

TEST(ContextOrder, EqualLowerCaseNamesKeepTheirIdOrder) {
  // "Work" and "work" lower-case alike: the id decides (the later name here
  // has the smaller id).
  EXPECT_EQ(context_order({"Work", "work"}), (std::vector<std::string>{"work", "Work"}));
}

}  // namespace
}  // namespace tovlane::model
