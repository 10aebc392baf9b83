#pragma once
// The update feed: one JSON document naming the newest release and, per
// platform, where its file is and its signature:
//   {"version": "0.1.6",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<Base64 of the .minisig text>"}}}
// Read strictly: duplicate keys and wrong types fail, unknown keys (other
// platforms among them) are skipped.
#include <string>
#include <string_view>

#include "core/base/expected.h"
#include "core/base/semantic_version.h"

namespace tovlane::desktop::updates {

inline constexpr std::string_view kPlatform = "linux-x86_64";

// The release the feed offers for this platform.
struct Release {
  std::string version_text;
  SemanticVersion version;
  std::string url;
  std::string signature;  // the .minisig text, decoded
};

// The error is a lower-case clause without the feed's text.
Expected<Release, std::string> read_feed(std::string_view text);

}  // namespace tovlane::desktop::updates
