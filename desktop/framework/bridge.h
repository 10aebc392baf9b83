#pragma once
// The host's end of the page bridge, free of any web engine: reads a page's
// message, checks where it came from, and hands it on as a call or as the one
// page-to-page event.
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/call.h"
#include "desktop/framework/command_table.h"

namespace tovlane::desktop {

struct InvokeMessage {
  std::string name;
  nlohmann::json args;  // an object
  // The arguments object's text as the page sent it, so that the commands'
  // strict reader sees what the parse above drops (a repeated key). Empty
  // when the page sent no object.
  std::string args_text;
};

struct EmitMessage {
  std::string name;
  nlohmann::json payload;
};

// The page asks to be dragged by the mouse button it holds down.
struct DragMessage {};

using BridgeMessage = std::variant<InvokeMessage, EmitMessage, DragMessage>;

// Reads `{"kind":"invoke","name":..,"args":{..}}`,
// `{"kind":"emit","name":..,"payload":..}` or `{"kind":"drag","name":..}`.
Expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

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
