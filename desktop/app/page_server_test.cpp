/*
 * Asks a PageServer for addresses and checks status, body, type and security header. The fixture's
 * tests serve the files really built into the program, looping over the whole table, so a newly
 * embedded file is covered without a change here. The tests outside the fixture use a hand-made
 * table or call the type lookup directly.
 */
#include "desktop/framework/page_server.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/app/config.h"

namespace tovlane::desktop {
namespace {

// Gives the value of the first header whose name matches exactly, case included, or an empty
// string when there is none.
std::string header(const PageResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return {};
}

class EmbeddedPages : public ::testing::Test {
 protected:
  PageServer server{embedded_pages(), kSecurityPolicy};
};

TEST_F(EmbeddedPages, ServesEveryFileWithTheSecurityPolicy) {
  ASSERT_FALSE(embedded_pages().empty());
  for (const EmbeddedFile& file : embedded_pages()) {
    // The path follows the host directly, so table paths must begin with a slash.
    PageResponse response = server.respond(std::string("tovlane-app://localhost") + file.path);
    EXPECT_EQ(response.status, 200) << file.path;
    EXPECT_EQ(response.body.size(), file.original_size) << file.path;
    // The stored form may be at most 15 bytes larger than the original: a file of 100 bytes may
    // take up 115, not 116.
    EXPECT_LT(file.size, file.original_size + 16) << file.path;
    EXPECT_EQ(header(response, "Content-Security-Policy"), kSecurityPolicy) << file.path;
  }
}

TEST_F(EmbeddedPages, HoldsTheThreePageDocuments) {
  for (const char* page : {"index.html", "settings.html", "wheel.html"}) {
    // The query and the fragment must not take part in the lookup, or none of these pages would be
    // found.
    PageResponse response = server.respond(std::string("tovlane-app://localhost/") + page + "?x=1#top");
    EXPECT_EQ(response.status, 200) << page;
    EXPECT_EQ(response.content_type, "text/html") << page;
    EXPECT_NE(response.body.find("<div id=\"root\"></div>"), std::string::npos) << page;
  }
}

TEST_F(EmbeddedPages, AnswersNothingOutsideTheTable) {
  // A bare slash does not fall back to index.html, and both the scheme and the whole host must
  // match; even these refusals carry the policy.
  for (const char* url : {"tovlane-app://localhost/missing.html", "tovlane-app://localhost/",
                          "tovlane-app://localhost/../index.html", "tovlane-app://elsewhere/index.html",
                          "tovlane-app://localhost.evil/index.html", "https://localhost/index.html"}) {
    PageResponse response = server.respond(url);
    EXPECT_EQ(response.status, 404) << url;
    EXPECT_EQ(header(response, "Content-Security-Policy"), kSecurityPolicy) << url;
  }
}

TEST(PageServer, ReportsADamagedFileInsteadOfServingIt) {
  static const unsigned char junk[] = {1, 2, 3, 4};
  // The entry promises 10 bytes but holds 4 of junk; its path is found, so the answer is 500 and
  // not 404.
  EmbeddedFile files[] = {{"/index.html", junk, sizeof(junk), 10}};
  PageServer server(files, "policy");
  EXPECT_EQ(server.respond("tovlane-app://localhost/index.html").status, 500);
}

TEST(PageServer, TypesFilesByTheirExtension) {
  EXPECT_EQ(content_type_for("/assets/panel-1a2b3c4d.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/assets/panel-1a2b3c4d.css"), "text/css");
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
}

}  // namespace
}  // namespace tovlane::desktop
