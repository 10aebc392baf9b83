#pragma once
// Checking a downloaded release against the built-in release key. Releases
// are signed with minisign: the signature file names the key it was made
// with, signs the file's bytes with Ed25519 (BLAKE2b-512 prehashed, "ED", or
// the legacy form over the bytes themselves, "Ed"), and signs that signature
// together with its trusted comment, which names the version ("version:X").
// Nothing in the signature or the feed can choose the key.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/expected.h"

namespace tovlane::desktop::updates {

struct ReleaseKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// Reads the configured key: Base64 of a minisign public-key file (its
// comment line, then the key line). The error says what is wrong.
Expected<ReleaseKey, std::string> read_release_key(std::string_view base64_key_file);

// Checks `bytes` against `signature_file` (the text of a .minisig file) and
// the key; the trusted comment must name exactly `version`. The error is a
// lower-case clause saying why the release is refused.
Expected<void, std::string> verify_release(std::string_view bytes, std::string_view signature_file,
                                           const ReleaseKey& key, std::string_view version);

// Decodes standard Base64 (with padding, no white space).
Expected<std::string, std::string> decode_base64(std::string_view text);

}  // namespace tovlane::desktop::updates
