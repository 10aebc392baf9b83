#pragma once
// The host's end of the page bridge, free of any web engine: reads a page's
// message, checks where it came from, and hands it on as a call or as the one
// page-to-page event.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/expected.h"
#include "core/base/json_parser.h"
#include "desktop/framework/app.h"
#include "desktop/framework/call.h"
#include "desktop/framework/command_table.h"

namespace tovlane::desktop {

struct InvokeMessage {
  std::string name;
  // The arguments object's text as the page sent it ("{}" when it sent none
  // or null): the commands' strict reader reads only the keys it needs, so a
  // value no command reads is never parsed, however deep it is.
  std::string args_text;
};

struct EmitMessage {
  std::string name;
  std::string payload_json;  // as sent; within the strict reader's depth
};

// The page asks to be dragged by the mouse button it holds down.
struct DragMessage {};

using BridgeMessage = std::variant<InvokeMessage, EmitMessage, DragMessage>;

// The one reader of what a page sends: `{"kind":"invoke","name":..,"args":{..}}`,
// `{"kind":"emit","name":..,"payload":..}` or `{"kind":"drag","name":..}`,
// checked whole at any depth without recursion and copied nowhere; only the
// members named here are parsed. A message it cannot read is refused with the reason ("malformed
// call: ..."), never read as if its arguments were empty.
Expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

// The same reading for a message without "kind": its string member `key`
// (none when absent), the arguments object's text under `key` ("{}" when
// absent or null), and a member's text as sent ("null" when absent).
class PageMessage {
 public:
  static Expected<PageMessage, std::string> read(std::string_view text);

  Expected<std::optional<std::string>, std::string> string(std::string_view key) const;
  Expected<std::string, std::string> arguments(std::string_view key) const;
  // Checked with the strict reader's depth limit: it is passed on whole.
  Expected<std::string, std::string> value(std::string_view key) const;

 private:
  PageMessage(std::string text, std::vector<json::RawMember> members)
      : text_(std::move(text)), members_(std::move(members)) {}
  // The last member `key`, as for any JSON object; none when absent.
  std::optional<std::string_view> member(std::string_view key) const;

  std::string text_;
  std::vector<json::RawMember> members_;
};

// The text the page's bridge script receives: {"ok":..,"value"|"error":..}.
std::string reply_envelope(bool ok, const std::string& json);

inline constexpr std::string_view kRefusedCaller =
    "Calls are accepted only from Tovlane's own pages.";

class Bridge {
 public:
  Bridge(App& app, CommandHandler handler) : app_(app), handler_(std::move(handler)) {}

  // Main thread. `page_url` is what the calling web view shows now; `reply`
  // answers the page once.
  void receive(const std::string& window, std::string_view page_url, std::string_view text,
               Reply reply);

 private:
  App& app_;
  CommandHandler handler_;
};

}  // namespace tovlane::desktop
