// The deep-link URL reader over arbitrary text: what it writes must read
// back as itself, or a link would change each time it is handed on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/account/web_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<std::string> written = tovlane::desktop::account::serialise_url(text)) {
    if (tovlane::desktop::account::serialise_url(*written) != written) std::abort();
  }
  return 0;
}
