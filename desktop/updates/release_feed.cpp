/*
 * Turns the feed's JSON text into the Release for this build's platform. read_feed() decodes the
 * document through read_document(), read_platforms() and read_entry(), each opening one level of
 * nesting and failing when a field it requires is missing. What JSON cannot express is checked
 * afterwards: the version must parse and the signature must be Base64. The first failure ends the
 * read.
 */
#include "desktop/updates/release_feed.h"

#include "core/base/json_reader.h"
#include "desktop/updates/release_signature.h"

namespace tovlane::desktop::updates {

namespace {

struct PlatformEntry {
  std::string url;
  std::string signature;
};

json::Result<PlatformEntry> read_entry(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"url", "signature"};
  auto fields = json::Fields::open_object(value, kKeys);
  TOVLANE_TRY(fields);
  PlatformEntry entry;
  TOVLANE_TRY(fields->required("url", json::read_string, entry.url));
  TOVLANE_TRY(fields->required("signature", json::read_string, entry.signature));
  return entry;
}

json::Result<PlatformEntry> read_platforms(const json::Value& value) {
  // Only this build's key is known here, so another platform's entry is skipped without reaching
  // read_entry(), even when its fields have the wrong types.
  static constexpr std::string_view kKeys[] = {kPlatform};
  auto fields = json::Fields::open_object(value, kKeys);
  TOVLANE_TRY(fields);
  PlatformEntry entry;
  TOVLANE_TRY(fields->required(kPlatform, read_entry, entry));
  return entry;
}

struct Feed {
  std::string version;
  PlatformEntry entry;
};

json::Result<Feed> read_document(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"version", "platforms"};
  auto fields = json::Fields::open_object(value, kKeys);
  TOVLANE_TRY(fields);
  Feed feed;
  TOVLANE_TRY(fields->required("version", json::read_string, feed.version));
  TOVLANE_TRY(fields->required("platforms", read_platforms, feed.entry));
  return feed;
}

}  // namespace

Expected<Release, std::string> read_feed(std::string_view text) {
  auto feed = json::decode(text, read_document);
  if (!feed.ok()) return fail("the feed is unreadable: " + feed.error().message);
  Release release;
  release.version_text = feed->version;
  if (!parse_semantic_version(release.version_text, release.version))
    return fail(std::string("the feed's version is not a semantic version"));
  // Decoding says nothing about who signed: that needs the file's bytes and the key, which
  // verify_release() takes.
  auto signature = decode_base64(feed->entry.signature);
  if (!signature.ok()) return fail(std::string("the feed's signature is not Base64"));
  release.url = std::move(feed->entry.url);
  release.signature = std::move(signature).value();
  return release;
}

}  // namespace tovlane::desktop::updates
