#pragma once
// A page call's JSON arguments, read strictly by the forms of the command
// table. Every failure names the command and the key and never quotes the
// value that was sent (a page could be holding a code or an address).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/expected.h"
#include "core/base/json_parser.h"
#include "core/base/json_reader.h"
#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/model/records.h"
#include "core/model/schedule_window.h"
#include "desktop/framework/call.h"
#include "desktop/window/mode.h"

namespace tovlane::desktop::commands {

// The framework's texts for a call that does not reach its body.
std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view reason);
std::string state_not_managed_text(std::string_view command, std::string_view key);

template <class T>
using Read = Expected<T, std::string>;

class Arguments {
 public:
  // The call's arguments: its text as sent when the caller kept it, else the
  // parsed object. They are an object; anything else is refused.
  static Read<Arguments> of(const Call& call);

  Read<Uuid> id(std::string_view key) const;
  Read<std::optional<Uuid>> optional_id(std::string_view key) const;
  Read<std::string> text(std::string_view key) const;
  Read<std::optional<std::string>> optional_text(std::string_view key) const;
  Read<bool> flag(std::string_view key) const;
  Read<std::uint32_t> count(std::string_view key) const;
  Read<std::optional<std::uint32_t>> optional_count(std::string_view key) const;
  Read<std::uint64_t> position(std::string_view key) const;
  Read<double> coordinate(std::string_view key) const;
  // RFC 3339 with its offset; the instant, which is the same in UTC.
  Read<Timestamp> time(std::string_view key) const;
  Read<window::Mode> mode(std::string_view key) const;
  Read<model::NewItems> new_items(std::string_view key) const;
  Read<std::vector<schedule::Window>> schedule(std::string_view key) const;

 private:
  Arguments(std::string command, std::string text, std::vector<json::RawMember> members)
      : command_(std::move(command)), text_(std::move(text)), members_(std::move(members)) {}

  // The value under the key (the last one, as for any JSON object), parsed
  // only now, so that a key no command reads is never parsed; none when the
  // key is absent.
  Read<std::optional<json::Value>> find(std::string_view key) const;
  template <class F>
  auto required(std::string_view key, F read) const -> Read<json::ReadType<F>>;
  template <class F>
  auto optional(std::string_view key, F read) const -> Read<std::optional<json::ReadType<F>>>;

  std::string command_;
  std::string text_;
  std::vector<json::RawMember> members_;
};

}  // namespace tovlane::desktop::commands
