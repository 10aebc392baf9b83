#include "core/sync/request_bodies.h"

#include "core/base/json_writer.h"

namespace tovlane::sync {

std::string magic_link_request(std::string_view email) {
  json::Writer writer;
  writer.begin_object().key("email").string(email).key("client").string("tovlane").end_object();
  return writer.take();
}

Expected<std::string, JsonError> push_request(std::span<const model::WireCommand> commands) {
  json::Writer writer;
  writer.begin_object().key("commands").begin_array();
  for (const model::WireCommand& command : commands) TOVLANE_TRY(command.serialize(writer));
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
