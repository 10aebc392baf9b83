// The event stream's line reader over arbitrary bytes: however the bytes are
// split into reads, it must see the same pokes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/sync/pokes.h"
#include "core/sync/testing/chunked_source.h"

namespace {

int count_pokes(const std::string& body, std::size_t piece) {
  tovlane::sync::Pokes pokes(std::make_unique<tovlane::sync::testing::ChunkedSource>(body, piece));
  int count = 0;
  while (pokes.next()) ++count;
  if (pokes.next()) std::abort();  // an ended stream stays ended
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 32;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (count_pokes(body, piece) != count_pokes(body, tovlane::sync::Pokes::kBufferBytes)) std::abort();
  return 0;
}
