#pragma once
// Our updater: reads the feed, downloads a newer release and checks it
// against the built-in key, and installs checked bytes over the running
// executable. Built afresh for every check from the fixed settings.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/expected.h"
#include "desktop/updates/release_feed.h"
#include "desktop/updates/release_fetcher.h"
#include "desktop/updates/release_signature.h"

namespace tovlane::desktop::updates {

inline constexpr std::size_t kMaxFeedBytes = 1024 * 1024;
inline constexpr std::chrono::seconds kRequestTimeout{600};

struct UpdaterSettings {
  std::string feed_url;         // https
  std::string public_key;       // Base64 of a minisign public-key file
  std::string running_version;  // a semantic version
  std::size_t max_download_bytes = 128 * 1024 * 1024;
  std::filesystem::path install_target;  // the running executable's file
};

struct UpdateError {
  // The feed says that no release is published (404 or 410): up to date.
  bool nothing_published = false;
  std::string message;
};

class Updater {
 public:
  // Fails when the settings are unusable (a key that does not read, a
  // version that is not semantic, a feed that is not https).
  static Expected<Updater, UpdateError> build(const UpdaterSettings& settings,
                                              std::shared_ptr<ReleaseFetcher> fetcher);

  // The release the feed offers when it is newer than the running version.
  Expected<std::optional<Release>, UpdateError> check() const;
  // The release's bytes, once they checked out against the key.
  Expected<std::string, UpdateError> download(const Release& release) const;
  // Checks kept bytes again, as before an install.
  Expected<void, UpdateError> verify(const Release& release, std::string_view bytes) const;
  // Replaces the installed executable with `bytes`.
  Expected<void, UpdateError> install(std::string_view bytes) const;

 private:
  Updater(UpdaterSettings settings, SemanticVersion running, ReleaseKey key, std::shared_ptr<ReleaseFetcher> fetcher)
      : settings_(std::move(settings)), running_(running), key_(key), fetcher_(std::move(fetcher)) {}

  UpdaterSettings settings_;
  SemanticVersion running_;
  ReleaseKey key_;
  std::shared_ptr<ReleaseFetcher> fetcher_;
};

// Whether `url` names an https resource.
bool is_https_url(std::string_view url);

}  // namespace tovlane::desktop::updates
