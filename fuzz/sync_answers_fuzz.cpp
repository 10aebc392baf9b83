// The readers of the sync and sign-in services' answers over arbitrary bytes,
// and the skipping of unknown values checked against the tree parser: both
// walk one grammar, so they must agree on every text (apart from the tree's
// depth limit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/json_parser.h"
#include "core/base/json_scanner.h"
#include "core/model/account_records.h"
#include "core/sync/pull_page.h"
#include "core/sync/push_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovlane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto tree = json::parse(text);
  json::Scanner scanner(text);
  auto skipped = scanner.skip();
  if (skipped.ok()) skipped = scanner.end();
  // Past the tree's depth limit the skipper reads on, so it may accept the
  // text or stop at a fault further in; everywhere else they must agree.
  const bool too_deep_for_tree = !tree.ok() && tree.error().message.starts_with("recursion limit exceeded");
  if (!too_deep_for_tree) {
    if (tree.ok() != skipped.ok()) std::abort();
    if (!tree.ok() && tree.error() != skipped.error()) std::abort();
  }

  (void)sync::read_pull_page(text);
  (void)sync::read_push_response(text);
  (void)model::Tokens::read(text);
  (void)model::Session::from_tokens(model::Tokens{std::string(text), "r", 1}, Timestamp::from_unix(0));
  return 0;
}
