#pragma once
// A JSON value carried as its compact text. Replies pass through the bridge
// and the test host as this text, unchanged, so a record written by the
// core's writers reaches the page with its keys in its own order (a parsed
// nlohmann object would sort them).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovlane::desktop {

class JsonText {
 public:
  // null.
  JsonText() : text_("null") {}

  static JsonText null() { return JsonText(); }
  // Written from a value (an object's keys come out sorted); invalid UTF-8
  // is replaced. For scalars and arrays; records use the core's writers.
  static JsonText of(const nlohmann::json& value);
  // Text that already is one compact JSON value, such as a core writer's.
  static JsonText verbatim(std::string text) { return JsonText(std::move(text)); }

  const std::string& text() const { return text_; }
  bool operator==(const JsonText&) const = default;

 private:
  explicit JsonText(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace tovlane::desktop
