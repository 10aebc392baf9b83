#include "desktop/account/web_url.h"

#include <gtest/gtest.h>

namespace tovlane::desktop::account {
namespace {

struct Case {
  std::string input;
  std::optional<std::string> written;  // none: the parser fails
};

TEST(WebUrl, ReadsAndWritesUrlsAsTheUrlStandardDoes) {
  const Case cases[] = {
      // What a browser takes and hands on, escapes as they came.
      {"tovlane://other?q=100%", "tovlane://other?q=100%"},
      {" tovlane://auth/callback?token=abc", "tovlane://auth/callback?token=abc"},
      {"tovlane://auth/callback?token=abc \n", "tovlane://auth/callback?token=abc"},
      {"tovlane://auth/callback?token=%41", "tovlane://auth/callback?token=%41"},
      {"tovlane://auth/callback?token=a%26b&x=1", "tovlane://auth/callback?token=a%26b&x=1"},
      {"tovlane://auth/callback?token=%zz", "tovlane://auth/callback?token=%zz"},
      {"tovlane://auth/call\tback?to\nken=x", "tovlane://auth/callback?token=x"},
      {"TOVLANE://Auth/callback?token=x", "tovlane://Auth/callback?token=x"},
      {"tovlane://auth/callback?token=a b\"<>", "tovlane://auth/callback?token=a%20b%22%3C%3E"},
      {std::string("tovlane://auth/callback?token=a\0b", 33), "tovlane://auth/callback?token=a%00b"},
      {"tovlane://auth/callback?token=é", "tovlane://auth/callback?token=%C3%A9"},
      {"tovlane://auth/callback#x y", "tovlane://auth/callback#x%20y"},
      {"tovlane://auth/./a/../callback", "tovlane://auth/callback"},
      {"tovlane:auth/callback?token=x", "tovlane:auth/callback?token=x"},
      {"tovlane:///callback", "tovlane:///callback"},
      {"tovlane://user:pa ss@auth:8080/x", "tovlane://user:pa%20ss@auth:8080/x"},
      // Special schemes: hosts lower-cased, default ports dropped, numbers read.
      {"HTTPS://Example.COM:443/a/../b?c='d'#e", "https://example.com/b?c=%27d%27#e"},
      {"https:example.com\\a\\%2e%2E\\b", "https://example.com/b"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://[0:0:0:0:0:0:0:1]:8080", "http://[::1]:8080/"},
      {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
      {"https://bücher.example/", "https://xn--bcher-kva.example/"},
      {"file:///C|/dir", "file:///C:/dir"},
      {"file://localhost/etc", "file:///etc"},
      // Failures: the whole URL is refused.
      {"not a url", std::nullopt},
      {"", std::nullopt},
      {"1tovlane://x", std::nullopt},
      {"http://[::1", std::nullopt},
      {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
      {"https://example.com:99999/", std::nullopt},
      {"https://example.com:8o/", std::nullopt},
      {"https://exa mple.com/", std::nullopt},
      {"https://exa%25mple.com/", std::nullopt},
      {"http://", std::nullopt},
      {"https://user@/", std::nullopt},
      {"http://256.0.0.1/", std::nullopt},
      {"tovlane://a b/", std::nullopt},
      {"tovlane://a<b/", std::nullopt},
      {"tovlane://auth/callback?token=\xff", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(serialise_url(c.input), c.written) << c.input;
}

// Domains of special schemes go through UTS #46 with the Standard's options:
// bidi and joiner checks, nontransitional, no STD3 rules, no DNS lengths.
// What is written reads back as itself.
TEST(WebUrl, ReadsDomainsByUts46WithTheUrlStandardsOptions) {
  std::string many_labels;
  std::string many_written;
  for (int i = 0; i < 1000; ++i) {
    many_labels += "\u00e9.";
    many_written += "xn--9ca.";
  }
  std::string long_label;
  for (int i = 0; i < 70; ++i) long_label += "\u00e9";
  const Case cases[] = {
      {"https://fa\u00df.de/", "https://xn--fa-hia.de/"},
      {"https://-\u00e9/", "https://xn----bga/"},
      {"http://-a-.b--c/", "http://-a-.b--c/"},
      {"http://a..b/", "http://a..b/"},
      {"http://XN--9CA/", "http://xn--9ca/"},
      {"http://" + long_label + "/", "http://xn--9c" + std::string(70, 'a') + "/"},
      {"http://" + many_labels + "/", "http://" + many_written + "/"},
      {"https://xn--e.\u00e9/", std::nullopt},
      {"http://xn--a/", std::nullopt},
      {"http://xn--/", std::nullopt},
      {"http://xn--abc-/", std::nullopt},
      {"http://xn--\u00e9/", std::nullopt},
      {"http://a\u200db/", std::nullopt},
      {"http://\u0301a/", std::nullopt},
      {"http://a.\u05d0a/", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> written = serialise_url(c.input);
    EXPECT_EQ(written, c.written) << c.input.substr(0, 80);
    if (written) {
      EXPECT_EQ(serialise_url(*written), written) << "written form of " << c.input.substr(0, 80);
    }
  }
}

}  // namespace
}  // namespace tovlane::desktop::account
