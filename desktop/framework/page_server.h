#pragma once
// Answers requests of the page scheme from the embedded table, and nothing
// outside it. Every answer carries the content security policy.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/framework/embedded_pages.h"

namespace tovlane::desktop {

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class PageServer {
 public:
  PageServer(std::span<const EmbeddedFile> files, std::string security_policy);

  PageResponse respond(std::string_view url) const;

 private:
  const EmbeddedFile* find(std::string_view path) const;
  PageResponse answer(int status, std::string content_type, std::string body) const;

  std::span<const EmbeddedFile> files_;
  std::string security_policy_;
};

// The path of a page-scheme URL without query or fragment, or "" when the URL
// is not ours.
std::string page_path(std::string_view url);

std::string content_type_for(std::string_view path);

}  // namespace tovlane::desktop
