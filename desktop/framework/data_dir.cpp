/*
 * Works out per-user folders from a lookup function passed in by the caller, so the rules can run
 * on a made-up environment. Both public functions go through xdg_folder; nothing here checks that
 * a folder exists or creates it.
 */
#include "desktop/framework/data_dir.h"

#include <cstdlib>

namespace tovlane::desktop {

Environment process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // A copy, since a later change of the environment may invalidate the pointer from getenv.
    return std::string(value);
  };
}

namespace {

// $`variable`, or `fallback` under the home directory. A relative value is
// invalid and must be ignored.
Expected<std::filesystem::path, std::string> xdg_folder(const Environment& env, const char* variable,
                                                        const std::filesystem::path& fallback) {
  if (auto value = env(variable); value && !value->empty() && (*value)[0] == '/') return std::filesystem::path(*value);
  auto home = env("HOME");
  // HOME is read only when the variable gave no absolute path, so XDG_DATA_HOME=/data works even
  // without a home.
  if (!home || home->empty() || (*home)[0] != '/')
    return fail(std::string("unknown path: the home directory is not known"));
  return std::filesystem::path(*home) / fallback;
}

}  // namespace

Expected<std::filesystem::path, std::string> app_data_dir(const Environment& env,
                                                          const std::string& identifier) {
  auto data_home = xdg_folder(env, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
  if (!data_home.ok()) return fail(data_home.error());
  return *data_home / identifier;
}

Expected<std::filesystem::path, std::string> config_home(const Environment& env) {
  return xdg_folder(env, "XDG_CONFIG_HOME", ".config");
}

}  // namespace tovlane::desktop
