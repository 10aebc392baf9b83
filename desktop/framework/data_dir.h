#pragma once
// The per-user application data directory: $XDG_DATA_HOME/<identifier>, or
// ~/.local/share/<identifier> when XDG_DATA_HOME is unset, empty or relative.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/base/expected.h"

namespace tovlane::desktop {

using Environment = std::function<std::optional<std::string>(const char* name)>;

// Reads the process environment.
Environment process_environment();

Expected<std::filesystem::path, std::string> app_data_dir(const Environment& env,
                                                          const std::string& identifier);

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config when it is
// unset, empty or relative.
Expected<std::filesystem::path, std::string> config_home(const Environment& env);

}  // namespace tovlane::desktop
