/*
 * Passes the URLs through serialise_url in order and gives up at the first that yields nothing; an
 * empty delivery gives an empty list.
 */
#include "desktop/account/link_delivery.h"

#include "desktop/account/web_url.h"

namespace tovlane::desktop::account {

std::optional<std::vector<std::string>> serialised_urls(const std::vector<std::string>& delivery) {
  std::vector<std::string> urls;
  urls.reserve(delivery.size());
  for (const std::string& url : delivery) {
    std::optional<std::string> written = serialise_url(url);
    if (!written) return std::nullopt;
    urls.push_back(std::move(*written));
  }
  return urls;
}

}  // namespace tovlane::desktop::account
