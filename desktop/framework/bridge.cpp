/*
 * Turns the text a page sends into an action of the host and an answer. receive checks the page's
 * URL, has parse_bridge_message sort the text into one of three message types, then dispatches a
 * command, starts a window move or emits an event. PageMessage does the reading: it keeps the text
 * with the positions of its members and leaves a member unparsed until a reader asks for its
 * value.
 */
#include "desktop/framework/bridge.h"

#include "desktop/framework/page_origin.h"

namespace tovlane::desktop {

namespace {

std::string malformed(const JsonError& error) { return "malformed call: " + error.message; }

}  // namespace

Expected<PageMessage, std::string> PageMessage::read(std::string_view text) {
  auto members = json::object_members(text);
  if (!members.ok()) return fail(malformed(members.error()));
  return PageMessage(std::string(text), std::move(members).value());
}

std::optional<std::string_view> PageMessage::member(std::string_view key) const {
  std::optional<std::string_view> found;
  for (const json::RawMember& m : members_) {
    // There is no early exit, so a repeated key ends with its last value:
    // `{"kind":"emit","kind":"drag"}` yields `"drag"`, quotes included. The view points into text_
    // and must not outlive this object.
    if (m.key == key) found = std::string_view(text_).substr(m.begin, m.end - m.begin);
  }
  return found;
}

Expected<std::optional<std::string>, std::string> PageMessage::string(std::string_view key) const {
  auto text = member(key);
  if (!text) return std::optional<std::string>();
  auto parsed = json::parse(*text);
  if (!parsed.ok()) return fail(malformed(parsed.error()));
  if (!parsed->is_string()) return fail("malformed call: `" + std::string(key) + "` must be a string");
  return std::optional<std::string>(parsed->as_string());
}

Expected<std::string, std::string> PageMessage::arguments(std::string_view key) const {
  auto text = member(key);
  if (!text || *text == "null") return std::string("{}");
  // read() has already checked the whole text, so the first character is enough to tell an object
  // from `[1]` or `5`.
  if ((*text)[0] != '{') return fail(std::string("malformed call: arguments must be an object"));
  return std::string(*text);
}

Expected<std::string, std::string> PageMessage::value(std::string_view key) const {
  auto text = member(key);
  if (!text) return std::string("null");
  // The parsed value is dropped: parsing is done for the depth limit, and the caller gets the
  // original text.
  auto parsed = json::parse(*text);
  if (!parsed.ok()) return fail(malformed(parsed.error()));
  return std::string(*text);
}

Expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  auto message = PageMessage::read(text);
  if (!message.ok()) return fail(std::move(message).error());
  auto kind = message->string("kind");
  if (!kind.ok()) return fail(std::move(kind).error());
  auto name = message->string("name");
  if (!name.ok()) return fail(std::move(name).error());
  // A drag needs a name too, although the name is then not used.
  if (!*kind || !*name) return fail(std::string("malformed call: `kind` and `name` are required"));
  if (**kind == "invoke") {
    auto args = message->arguments("args");
    if (!args.ok()) return fail(std::move(args).error());
    return BridgeMessage(InvokeMessage{std::move(**name), std::move(args).value()});
  }
  if (**kind == "emit") {
    auto payload = message->value("payload");
    if (!payload.ok()) return fail(std::move(payload).error());
    return BridgeMessage(EmitMessage{std::move(**name), std::move(payload).value()});
  }
  if (**kind == "drag") return BridgeMessage(DragMessage{});
  return fail(std::string("malformed call: `kind` must be \"invoke\" or \"emit\""));
}

// `json` is pasted in as it is, so it must be valid JSON already: true with `1` gives
// `{"ok":true,"value":1}`.
std::string reply_envelope(bool ok, const std::string& json) {
  return std::string(ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":") + json + "}";
}

void Bridge::receive(const std::string& window, std::string_view page_url, std::string_view text,
                     Reply reply) {
  // This comes first, so that text from a foreign page is not even parsed.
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
    // `args` stays empty: the text is the arguments, read where they are used.
    dispatch_call(app_, handler_,
                  Call{std::move(invoke->name), nlohmann::json::object(), window, reply, std::move(invoke->args_text)});
    return;
  }
  if (std::holds_alternative<DragMessage>(*message)) {
    // The window is the one passed to receive, not one named by the message, so a page cannot ask
    // for another window to be moved.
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
  app_.events().emit_json(emit.name, std::move(emit.payload_json));
  reply.resolve(nullptr);
}

}  // namespace tovlane::desktop
