#pragma once
// The answer to a push: one result per command the server looked at.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_reader.h"
#include "core/base/uuid.h"

namespace tovlane::sync {

enum class Outcome { Applied, Rejected };  // "applied", "rejected"

struct PushResult {
  Uuid command_id;                     // commandId: the pushed command's id
  Outcome outcome = Outcome::Rejected;
  std::optional<std::int64_t> version;  // the server version it was applied at
  std::optional<std::string> reason;    // the server's reason, if any

  bool operator==(const PushResult&) const = default;
};

struct PushResponse {
  std::vector<PushResult> results;

  bool operator==(const PushResponse&) const = default;
};

// The answer's bytes; unknown keys skipped at any depth.
json::Result<PushResponse> read_push_response(std::string_view bytes);

}  // namespace tovlane::sync
