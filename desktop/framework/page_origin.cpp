/*
 * Builds page URLs on one origin and recognizes them by that prefix.
 */
#include "desktop/framework/page_origin.h"

namespace tovlane::desktop {

std::string page_url(std::string_view page) {
  std::string url(kPageOrigin);
  url += '/';
  url += page;
  return url;
}

bool is_own_page_url(std::string_view url) {
  std::string prefix(kPageOrigin);
  // Without the slash, a longer host such as localhostx would match too.
  prefix += '/';
  return url.substr(0, prefix.size()) == prefix;
}

}  // namespace tovlane::desktop
