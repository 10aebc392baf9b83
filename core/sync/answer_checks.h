#pragma once
// What every answer of the two services goes through before its body is
// looked at: the status check, and the reading of a bounded JSON body.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/expected.h"
#include "core/sync/server_error.h"
#include "core/sync/transfer.h"

namespace tovlane::sync {

// Answers larger than this are refused.
inline constexpr std::uint64_t kMaxAnswerBytes = 8 * 1024 * 1024;

// 200 to 299 pass; 401 is Unauthorised; 429 is TooManyRequests with the
// Retry-After seconds; anything else is Status.
ServerResult<Unit> checked(const https::Head& head);

// Seconds from a Retry-After value: visible ASCII, spaces and tabs only,
// trimmed, an unsigned decimal with at most one leading "+". A missing or
// unreadable value gives 60.
std::uint64_t retry_after_seconds(const std::optional<std::string>& value);

// A transport failure as a ServerError (the text never holds the URL).
ServerError network(CURLcode code);

// Checks the answer and reads its whole body (at most kMaxAnswerBytes) with
// `read(bytes)`, a JSON reader; its failure becomes Network with its message.
template <class Read>
auto read_json_answer(https::Transfer& transfer, Read read)
    -> ServerResult<std::remove_cvref_t<decltype(read(std::string_view()).value())>> {
  TOVLANE_TRY(checked(transfer.head()));
  if (transfer.declared_too_large()) return fail(ServerError{ServerError::ResponseTooLarge{}});
  if (const CURLcode code = transfer.read_all(); code != CURLE_OK) return fail(network(code));
  if (transfer.over_limit()) return fail(ServerError{ServerError::ResponseTooLarge{}});
  auto record = read(std::string_view(transfer.body()));
  if (!record.ok()) return fail(network_error(std::move(record).error().message));
  return std::move(record).value();
}

}  // namespace tovlane::sync
