/*
 * Checks serialised_urls from both sides: single URLs against the exact text they should come out
 * as, and deliveries spoiled by one URL that does not parse.
 */
#include "desktop/account/link_delivery.h"

#include <gtest/gtest.h>

namespace tovlane::desktop::account {
namespace {

using Urls = std::vector<std::string>;

TEST(SerialisedUrls, WritesEachUrlAgainInItsNormalForm) {
  struct Case {
    std::string url;
    std::string written;
  };
  for (const Case& c : {
           Case{"TOVLANE://auth/callback?token=x", "tovlane://auth/callback?token=x"},
           // An escaped "&" stays escaped, so the code keeps its end.
           Case{"tovlane://auth/callback?token=a%26b&x=1", "tovlane://auth/callback?token=a%26b&x=1"},
           Case{"tovlane://auth/callback?token=a b", "tovlane://auth/callback?token=a%20b"},
           Case{"https://example.com/path#part", "https://example.com/path#part"},
       }) {
    EXPECT_EQ(serialised_urls({c.url}), Urls{c.written}) << c.url;
  }
  // An empty delivery succeeds with no URLs, which differs from nullopt.
  EXPECT_EQ(serialised_urls({}), Urls{});
}

TEST(SerialisedUrls, OneUrlThatDoesNotParseDropsTheWholeDelivery) {
  const std::string link = "tovlane://auth/callback?token=x";
  // The bad URL sits between two good ones, so neither end can save the delivery. 99999 fails
  // because ports stop at 65535.
  for (const std::string& bad : {std::string("not a url"), std::string("http://[::1"),
                                 std::string("https://example.com:99999/"), std::string("tovlane://a b/")}) {
    EXPECT_EQ(serialised_urls({link, bad, link}), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace tovlane::desktop::account
