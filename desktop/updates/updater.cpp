/*
 * Takes a release from the feed to the disk: build() validates the settings, check() fetches the
 * feed and compares versions, download() fetches the bytes and hands them over only after
 * verify(), and install() writes bytes over the target file. The updater keeps neither the release
 * nor its bytes, so the caller carries both from one call to the next. install() checks no
 * signature itself: verify() must have passed on the same bytes first.
 */
#include "desktop/updates/updater.h"

#include <algorithm>
#include <cctype>

#include "core/base/semantic_version.h"
#include "desktop/framework/atomic_file.h"

namespace tovlane::desktop::updates {

namespace {

// Every error here but the feed's 404 or 410 is made this way, with nothing_published false.
UpdateError failure(std::string message) { return UpdateError{false, std::move(message)}; }

bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

bool is_https_url(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  return url.size() > kScheme.size() &&
         std::equal(kScheme.begin(), kScheme.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

Expected<Updater, UpdateError> Updater::build(const UpdaterSettings& settings,
                                              std::shared_ptr<ReleaseFetcher> fetcher) {
  if (!fetcher) return fail(failure("no HTTPS client is available"));
  if (!is_https_url(settings.feed_url)) return fail(failure("the update feed is not an https address"));
  SemanticVersion running;
  if (!parse_semantic_version(settings.running_version, running))
    return fail(failure("the running version is not a semantic version"));
  auto key = read_release_key(settings.public_key);
  if (!key.ok()) return fail(failure(key.error()));
  return Updater(settings, running, *key, std::move(fetcher));
}

Expected<std::optional<Release>, UpdateError> Updater::check() const {
  auto answer = fetcher_->get(settings_.feed_url, kMaxFeedBytes);
  if (!answer.ok()) return fail(failure(answer.error()));
  // Only an answer that says the feed is not there means "nothing published";
  // every other failed status is a failed check.
  if (answer->status == 404 || answer->status == 410)
    return fail(UpdateError{true, "the feed has no release"});
  if (!is_success(answer->status))
    return fail(failure("the feed answered with status " + std::to_string(answer->status)));
  auto release = read_feed(answer->body);
  if (!release.ok()) return fail(failure(release.error()));
  // An equal or older version counts as no update: with 0.1.5 running, a feed that offers 0.1.5 or
  // 0.1.4 gives an empty optional, not an error.
  if (compare_versions(release->version, running_) <= 0) return std::optional<Release>();
  return std::optional<Release>(std::move(release).value());
}

Expected<std::string, UpdateError> Updater::download(const Release& release) const {
  if (!is_https_url(release.url)) return fail(failure("the release is not at an https address"));
  auto answer = fetcher_->get(release.url, settings_.max_download_bytes);
  if (!answer.ok()) return fail(failure(answer.error()));
  if (!is_success(answer->status))
    return fail(failure("the release download answered with status " + std::to_string(answer->status)));
  // A failed check returns its error here, so unverified bytes never leave this method.
  TOVLANE_TRY(verify(release, answer->body));
  return std::move(answer->body);
}

Expected<void, UpdateError> Updater::verify(const Release& release, std::string_view bytes) const {
  auto checked = verify_release(bytes, release.signature, key_, release.version_text);
  if (!checked.ok()) return fail(failure(checked.error()));
  return {};
}

Expected<void, UpdateError> Updater::install(std::string_view bytes) const {
  if (settings_.install_target.empty()) return fail(failure("the running executable is unknown"));
  auto written = write_file_atomically(settings_.install_target, bytes);
  if (!written.ok()) return fail(failure("the executable could not be replaced: " + written.error().message()));
  return {};
}

}  // namespace tovlane::desktop::updates
