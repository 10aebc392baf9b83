/*
 * Recognises a sign-in link and cuts the code out of a text, without copying either.
 */
#include "core/sync/sign_in_link.h"

#include "core/base/text.h"

namespace tovlane {

bool is_sign_in_link(std::string_view text) { return text.starts_with("tovlane://auth/callback"); }

std::string_view code_from(std::string_view text) {
  constexpr std::string_view kKey = "token=";
  const std::string_view trimmed = trim_white_space(text);
  const std::size_t key = trimmed.find(kKey);
  if (key == std::string_view::npos) return trimmed;
  const std::string_view rest = trimmed.substr(key + kKey.size());
  // With no "&", find gives npos and substr keeps everything left.
  return rest.substr(0, rest.find('&'));
}

}  // namespace tovlane
