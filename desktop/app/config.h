#pragma once
// The application's built-in configuration: identity, the one window the
// framework creates by itself, the security policy of every page, the
// deep-link scheme, the update feed and the embedded pages. Fixed for the
// life of the process.
#include <span>
#include <string>

#include "core/base/semantic_version.h"

#include "desktop/framework/embedded_pages.h"
#include "desktop/framework/window_spec.h"

namespace tovlane::desktop {

struct UpdateSettings {
  std::string endpoint;    // the feed, https
  std::string public_key;  // base64 of a minisign public-key file
  bool require_signed_version = true;
  std::string web_address;  // the product's page, for a manual download
};

struct AppConfig {
  std::string product_name;
  std::string version_text;
  SemanticVersion version;
  std::string identifier;  // also the application id and the data folder's name
  WindowSpec main_window;
  std::string security_policy;
  std::string deep_link_scheme;
  UpdateSettings updates;
  std::span<const EmbeddedFile> pages;
};

inline constexpr const char* kSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; connect-src 'none'; object-src 'none'; base-uri 'none'; "
    "frame-src 'none'; form-action 'none'";

// The application's version, as the updater, the user agents and usage
// events name it.
inline constexpr const char* kVersionText = "0.1.5";

// The built-in base URLs of the sync service and of the sign-in service.
inline constexpr const char* kSyncServiceUrl = "https://api.tovlane.app";
inline constexpr const char* kSignInServiceUrl = "https://id.tovlane.app";

// Builds the configuration; a malformed version throws (start-up cannot go on).
AppConfig build_app_config();

// Builds the configuration on a thread of its own with an 8 MiB stack and
// waits for it. Stops the process (status 101) when that thread cannot be
// made or the building fails.
AppConfig build_app_config_on_large_stack();

}  // namespace tovlane::desktop
