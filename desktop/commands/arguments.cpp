/*
 * Reads a command's JSON arguments key by key and words the refusals. Arguments::of keeps the
 * whole text and splits it into members; find parses one member when it is asked for; required and
 * optional give the parsed value to a reader and add the command and key to its complaint. Each
 * getter at the end joins a key, one of these two and a reader. Members are kept as offsets into
 * the text, so the two must stay together unchanged.
 */
#include "desktop/commands/arguments.h"

#include <cerrno>
#include <cstdlib>
#include <regex>

#include "core/base/json_parser.h"
#include "core/model/records_json.h"

namespace tovlane::desktop::commands {

namespace {

// The reader's reason without its place in the text: the page never sees
// that text, so a line and column would only confuse.
std::string reason_of(const JsonError& error) {
  static const std::regex kPlace(" at line [0-9]+ column [0-9]+$");
  return std::regex_replace(error.message, kPlace, "");
}

// Empty text is refused, so read_u64 does not take a lone "-" for a negative integer.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An unsigned 64-bit integer written without sign, fraction or exponent.
json::Result<std::uint64_t> read_u64(const json::Value& value) {
  if (!value.is_number()) return fail(json::invalid_type(value, "u64"));
  // The number's own text is checked because a double could not hold every 64-bit integer exactly.
  const std::string& text = value.number_text();
  // -5 is an integer outside the range and is reported as a wrong value, and so is -0. By
  // contrast, -5.0 and 1e3 fail the digit test below and are reported as a wrong type.
  if (!text.empty() && text[0] == '-' && all_digits(std::string_view(text).substr(1)))
    return fail(json::invalid_value(value, "negative integer", "u64"));
  if (!all_digits(text)) return fail(json::invalid_type(value, "u64"));
  // strtoull signals overflow through errno and leaves it alone on success, so an old ERANGE must
  // be cleared first. 18446744073709551615 is accepted; 18446744073709551616 is refused.
  errno = 0;
  unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return fail(json::invalid_value(value, "integer", "u64"));
  return static_cast<std::uint64_t>(parsed);
}

json::Result<window::Mode> read_mode(const json::Value& value) {
  if (!value.is_string()) return fail(json::invalid_type(value, "a display mode"));
  // Names must match exactly, including case: "topTen" is accepted, "topten" is not.
  for (const window::ModeName& known : window::kModeNames) {
    if (value.as_string() == known.name) return known.mode;
  }
  return fail(json::invalid_value(value, "unknown variant", "hidden, minimal, glance or topTen"));
}

}  // namespace

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

// The reason is copied in as given, so it must already be free of the value that was sent.
std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(reason);
}

std::string state_not_managed_text(std::string_view command, std::string_view key) {
  return "state not managed for field `" + std::string(key) + "` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

Read<Arguments> Arguments::of(const Call& call) {
  // Offsets need a text to point into, so a call that kept none has its parsed object written out
  // again.
  std::string text = call.args_text.empty() ? to_json_text(call.args) : call.args_text;
  auto members = json::object_members(text);
  if (!members.ok()) {
    // rfind with position 0 tests for a prefix. Such an error is taken to mean that the top level
    // is no object, and gets a fixed wording.
    if (members.error().message.rfind("invalid type", 0) == 0)
      return fail("invalid args for command `" + call.name + "`: the arguments must be an object");
    return fail("invalid args for command `" + call.name + "`: " + reason_of(members.error()));
  }
  return Arguments(call.name, std::move(text), std::move(members).value());
}

Read<std::optional<json::Value>> Arguments::find(std::string_view key) const {
  const json::RawMember* found = nullptr;
  for (const json::RawMember& member : members_) {
    // There is no break, so a later duplicate replaces an earlier one: {"n":1,"n":2} reads 2, and
    // the 1 is never parsed.
    if (member.key == key) found = &member;
  }
  if (found == nullptr) return std::optional<json::Value>();
  // The end offset is exclusive: in {"n":12} the value runs from 5 to 7, two characters.
  auto parsed = json::parse(std::string_view(text_).substr(found->begin, found->end - found->begin));
  if (!parsed.ok()) return fail(invalid_argument_text(command_, key, reason_of(parsed.error())));
  return std::optional<json::Value>(std::move(parsed).value());
}

template <class F>
auto Arguments::required(std::string_view key, F read) const -> Read<json::ReadType<F>> {
  auto value = find(key);
  if (!value.ok()) return fail(std::move(value).error());
  // Only an absent key counts as missing. An explicit null goes on to the reader, which accepts or
  // refuses it.
  if (!*value) return fail(missing_key_text(command_, key));
  auto result = read(**value);
  if (!result.ok()) return fail(invalid_argument_text(command_, key, reason_of(result.error())));
  return std::move(result).value();
}

template <class F>
auto Arguments::optional(std::string_view key, F read) const -> Read<std::optional<json::ReadType<F>>> {
  auto value = find(key);
  if (!value.ok()) return fail(std::move(value).error());
  // An absent key and an explicit null both give none, while a present value of the wrong kind is
  // still an error.
  if (!*value || (*value)->is_null()) return std::optional<json::ReadType<F>>();
  auto result = read(**value);
  if (!result.ok()) return fail(invalid_argument_text(command_, key, reason_of(result.error())));
  return std::optional<json::ReadType<F>>(std::move(result).value());
}

// The required and optional templates are private and defined in this file, so a getter for a new
// kind of argument belongs here too.
Read<Uuid> Arguments::id(std::string_view key) const { return required(key, json::read_uuid); }
Read<std::optional<Uuid>> Arguments::optional_id(std::string_view key) const {
  return optional(key, json::read_uuid);
}
Read<std::string> Arguments::text(std::string_view key) const { return required(key, json::read_string); }
Read<std::optional<std::string>> Arguments::optional_text(std::string_view key) const {
  return optional(key, json::read_string);
}
Read<bool> Arguments::flag(std::string_view key) const { return required(key, json::read_bool); }
Read<std::uint32_t> Arguments::count(std::string_view key) const { return required(key, json::read_u32); }
Read<std::optional<std::uint32_t>> Arguments::optional_count(std::string_view key) const {
  return optional(key, json::read_u32);
}
Read<std::uint64_t> Arguments::position(std::string_view key) const { return required(key, read_u64); }
Read<double> Arguments::coordinate(std::string_view key) const { return required(key, json::read_f64); }
Read<Timestamp> Arguments::time(std::string_view key) const { return required(key, json::read_timestamp); }
Read<window::Mode> Arguments::mode(std::string_view key) const { return required(key, read_mode); }
Read<model::NewItems> Arguments::new_items(std::string_view key) const {
  return required(key, model::read_new_items);
}
Read<std::vector<schedule::Window>> Arguments::schedule(std::string_view key) const {
  return required(key, schedule::read_windows);
}

}  // namespace tovlane::desktop::commands
