#include "desktop/framework/bridge.h"

#include "desktop/framework/page_origin.h"
#include "desktop/framework/raw_member.h"

namespace tovlane::desktop {

Expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return fail(std::string("malformed call"));
  auto kind = message.find("kind");
  auto name = message.find("name");
  if (kind == message.end() || !kind->is_string() || name == message.end() || !name->is_string())
    return fail(std::string("malformed call"));
  if (*kind == "invoke") {
    nlohmann::json args = message.value("args", nlohmann::json::object());
    if (args.is_null()) args = nlohmann::json::object();
    if (!args.is_object()) return fail(std::string("malformed call: arguments must be an object"));
    std::string args_text;
    if (args.size() > 0) args_text = raw_member_text(text, "args").value_or("");
    return BridgeMessage(InvokeMessage{name->get<std::string>(), std::move(args), std::move(args_text)});
  }
  if (*kind == "emit") {
    return BridgeMessage(EmitMessage{name->get<std::string>(), message.value("payload", nlohmann::json())});
  }
  if (*kind == "drag") return BridgeMessage(DragMessage{});
  return fail(std::string("malformed call"));
}

std::string reply_envelope(bool ok, const std::string& json) {
  return std::string(ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":") + json + "}";
}

void Bridge::receive(const std::string& window, std::string_view page_url, std::string_view text,
                     Reply reply) {
  if (!is_own_page_url(page_url)) {
    reply.reject(std::string(kRefusedCaller));
    return;
  }
  auto message = parse_bridge_message(text);
  if (!message.ok()) {
    reply.reject(message.error());
    return;
  }
  if (auto* invoke = std::get_if<InvokeMessage>(&*message)) {
    dispatch_call(app_, handler_,
                  Call{std::move(invoke->name), std::move(invoke->args), window, reply, std::move(invoke->args_text)});
    return;
  }
  if (std::holds_alternative<DragMessage>(*message)) {
    auto started = app_.windows().start_user_move(window);
    if (!started.ok()) return reply.reject(started.error());
    reply.resolve(nullptr);
    return;
  }
  auto& emit = std::get<EmitMessage>(*message);
  if (emit.name != kPageEvent) {
    reply.reject("event " + emit.name + " cannot be sent by a page");
    return;
  }
  app_.events().emit(emit.name, emit.payload);
  reply.resolve(nullptr);
}

}  // namespace tovlane::desktop
