#include "desktop/account/link_delivery.h"

#include <glib.h>

namespace tovlane::desktop::account {

namespace {

// ENCODED keeps escapes such as %26 escaped: decoding one could move the end
// of the code that the link carries.
std::optional<std::string> serialised(const std::string& url) {
  if (url.find('\0') != std::string::npos) return std::nullopt;  // C would read a shorter URL
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (parsed == nullptr) return std::nullopt;
  char* text = g_uri_to_string(parsed);
  std::string written(text);
  g_free(text);
  g_uri_unref(parsed);
  return written;
}

}  // namespace

std::optional<std::vector<std::string>> serialised_urls(const std::vector<std::string>& delivery) {
  std::vector<std::string> urls;
  urls.reserve(delivery.size());
  for (const std::string& url : delivery) {
    std::optional<std::string> written = serialised(url);
    if (!written) return std::nullopt;
    urls.push_back(std::move(*written));
  }
  return urls;
}

}  // namespace tovlane::desktop::account
