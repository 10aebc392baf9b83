#include "core/sync/request_bodies.h"

#include <vector>

#include "core/base/json_writer.h"
#include "core/model/sorted_object.h"

namespace tovlane::sync {

std::string magic_link_request(std::string_view email) {
  json::Writer writer;
  writer.begin_object().key("email").string(email).key("client").string("tovlane").end_object();
  return writer.take();
}

Expected<std::string, JsonError> push_request(std::span<const model::WireCommand> commands) {
  // Every object is built before the body, so that the body's buffer is
  // taken once at its full size: a batch of long commands (ranks at the
  // bottom of a long list run to thousands of characters) would otherwise be
  // copied again each time the body outgrew it.
  static constexpr std::string_view kEnvelope = R"({"commands":[]})";
  std::vector<json::Value> objects;
  objects.reserve(commands.size());
  std::size_t size = kEnvelope.size() + commands.size();
  for (const model::WireCommand& command : commands) {
    auto object = command.to_value();
    TOVLANE_TRY(object);
    size += model::compact_size(*object);
    objects.push_back(std::move(object).value());
  }
  json::Writer writer;
  writer.reserve(size);
  writer.begin_object().key("commands").begin_array();
  for (const json::Value& object : objects) model::write_value(writer, object);
  writer.end_array().end_object();
  return writer.take();
}

std::string refresh_request(std::string_view refresh_token) {
  json::Writer writer;
  writer.begin_object().key("refreshToken").string(refresh_token).end_object();
  return writer.take();
}

std::string form_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                      byte == '*' || byte == '-' || byte == '.' || byte == '_';
    if (kept) {
      out.push_back(c);
    } else if (byte == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

}  // namespace tovlane::sync
