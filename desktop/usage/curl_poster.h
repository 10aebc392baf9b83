#pragma once
// Usage posts over libcurl, set up as every HTTPS client of the app (https
// only, for the request and every redirect; peers verified): one time limit
// for the whole request, the answer discarded unread, no retry, no log.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/base/expected.h"
#include "desktop/usage/sender.h"

namespace tovlane::desktop::usage {

struct PostOptions {
  std::string url;  // the endpoint's base URL and "/r/e"
  std::string user_agent;
  std::optional<std::string> ca_file;  // tests only: the one CA to trust
  std::chrono::milliseconds timeout{10'000};
};

// An error when the options cannot make a request (a user agent with a
// control character).
Expected<std::unique_ptr<Poster>, std::string> make_curl_poster(PostOptions options);

}  // namespace tovlane::desktop::usage
