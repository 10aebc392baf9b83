#include "desktop/framework/data_dir.h"

#include <cstdlib>

namespace tovlane::desktop {

Environment process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Expected<std::filesystem::path, std::string> app_data_dir(const Environment& env,
                                                          const std::string& identifier) {
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  if (auto data_home = env("XDG_DATA_HOME"); data_home && !data_home->empty() && (*data_home)[0] == '/')
    return std::filesystem::path(*data_home) / identifier;
  auto home = env("HOME");
  if (!home || home->empty() || (*home)[0] != '/')
    return fail(std::string("unknown path: the home directory is not known"));
  return std::filesystem::path(*home) / ".local" / "share" / identifier;
}

}  // namespace tovlane::desktop
