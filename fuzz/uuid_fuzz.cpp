// The UUID reader over arbitrary text; what it accepts must write out and
// read back as the same id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/uuid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<tovlane::Uuid> id = tovlane::Uuid::parse(text)) {
    const std::string written = id->to_string();
    if (written.size() != 36 || tovlane::Uuid::parse(written) != id) std::abort();
  }
  return 0;
}
