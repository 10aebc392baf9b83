#pragma once
// The update feed: one JSON document naming the newest release and, per
// platform, where its file is and its signature:
//   {"version": "0.1.6",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<Base64 of the .minisig text>"}}}
// Read strictly: duplicate keys and wrong types fail, unknown keys (other
// platforms among them) are skipped. The platform key names the architecture
// this build targets, so a build never installs another architecture's
// executable over itself.
#include <string>
#include <string_view>

#include "core/base/expected.h"
#include "core/base/semantic_version.h"

namespace tovlane::desktop::updates {

// "linux-" and the architecture the compiler builds for, as `uname -m`
// names it. An architecture without a key here does not build.
#if defined(__x86_64__)
inline constexpr std::string_view kPlatform = "linux-x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kPlatform = "linux-aarch64";
#elif defined(__i386__)
inline constexpr std::string_view kPlatform = "linux-i686";
#elif defined(__arm__) && __ARM_ARCH == 7
inline constexpr std::string_view kPlatform = "linux-armv7l";
#elif defined(__riscv) && __riscv_xlen == 64
inline constexpr std::string_view kPlatform = "linux-riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
inline constexpr std::string_view kPlatform = "linux-ppc64le";
#elif defined(__s390x__)
inline constexpr std::string_view kPlatform = "linux-s390x";
#else
#error "no update feed platform key for this architecture"
#endif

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
