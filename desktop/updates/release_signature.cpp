/*
 * Verifies a release file against a minisign signature and one fixed public key, using libsodium.
 * Both the key and the signature arrive as text, are split by lines_of() and decoded by
 * decode_base64() into fixed-size arrays. verify_release() then goes in order: key id, signature
 * over the file, signature over the trusted comment, version named in that comment. Each step
 * relies on those before it, and the first failure gives the reason returned.
 */
#include "desktop/updates/release_signature.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace tovlane::desktop::updates {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::string_view kVersionField = "version:";
constexpr std::size_t kSignatureBytes = crypto_sign_BYTES;        // 64
constexpr std::size_t kPublicKeyBytes = crypto_sign_PUBLICKEYBYTES;  // 32
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kPrehashBytes = crypto_generichash_BYTES_MAX;  // 64: BLAKE2b-512

bool sodium_ready() {
  // sodium_init() returns 1 when the library was already initialised, so only a negative result is
  // a failure. The static runs it once, and later calls reuse the outcome.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The lines of a small text file; a final newline ends the last line, and
// a carriage return before a newline is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\nb\n" gives two lines, not three,
  // while an empty line in the middle counts as one.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

struct SignatureFile {
  bool prehashed = false;
  std::array<std::uint8_t, kKeyIdBytes> key_id{};
  std::array<std::uint8_t, kSignatureBytes> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, kSignatureBytes> global_signature{};
};

Expected<SignatureFile, std::string> read_signature_file(std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  // The line count is tested first, so that lines[0] and lines[2] exist when they are read.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail(std::string("the signature is not a minisign signature"));
  auto signature = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // The signature line holds a two-byte algorithm tag, the key id and the signature: 2 + 8 + 64 =
  // 74 bytes. The exact sizes are what keep the copies below in range.
  if (!signature.ok() || !global.ok() || signature->size() != 2 + kKeyIdBytes + kSignatureBytes ||
      global->size() != kSignatureBytes)
    return fail(std::string("the signature is not a minisign signature"));
  SignatureFile out;
  const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
  if (algorithm == "ED") {
    out.prehashed = true;
  } else if (algorithm != "Ed") {
    return fail(std::string("the signature uses an unknown algorithm"));
  }
  std::copy_n(signature->begin() + 2, kKeyIdBytes, out.key_id.begin());
  std::copy_n(signature->begin() + 2 + kKeyIdBytes, kSignatureBytes, out.signature.begin());
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::copy_n(global->begin(), kSignatureBytes, out.global_signature.begin());
  return out;
}

bool ed25519_valid(const std::uint8_t* signature, std::string_view message, const ReleaseKey& key) {
  return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.public_key.data()) == 0;
}

// The version that the trusted comment names: its one tab-separated field
// "version:X". None when there is no such field or more than one.
std::optional<std::string_view> signed_version(std::string_view comment) {
  std::optional<std::string_view> found;
  std::size_t start = 0;
  // After the last field `start` is size() + 1, which ends the loop: "version:0.1.6" has 13
  // characters, so it becomes 14. At exactly size() one more, empty field is still read.
  while (start <= comment.size()) {
    std::size_t end = comment.find('\t', start);
    if (end == std::string_view::npos) end = comment.size();
    std::string_view field = comment.substr(start, end - start);
    if (field.starts_with(kVersionField)) {
      // Even a repeat of the same version is refused, so there is never a choice between two
      // fields.
      if (found) return std::nullopt;
      found = field.substr(kVersionField.size());
    }
    start = end + 1;
  }
  return found;
}

}  // namespace

Expected<std::string, std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return fail(std::string("the cryptography library could not start"));
  // Room for the longest result plus a little: 12 characters get 12 bytes though they decode to 9.
  // resize() cuts the rest off.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // Given this pointer, libsodium stops at the first character it cannot use and still reports
  // success, so the decode counts only if `end` reached the end of the text.
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return fail(std::string("not valid Base64"));
  out.resize(length);
  return out;
}

Expected<ReleaseKey, std::string> read_release_key(std::string_view base64_key_file) {
  // The key is encoded twice: the whole file as Base64, and inside it the key line, which must
  // decode to 2 + 8 + 32 = 42 bytes.
  auto file = decode_base64(base64_key_file);
  if (!file.ok()) return fail("the release key is " + file.error());
  const std::vector<std::string_view> lines = lines_of(*file);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
    return fail(std::string("the release key is not a minisign public key"));
  auto key = decode_base64(lines[1]);
  if (!key.ok() || key->size() != 2 + kKeyIdBytes + kPublicKeyBytes || key->compare(0, 2, "Ed") != 0)
    return fail(std::string("the release key is not a minisign public key"));
  ReleaseKey out;
  std::copy_n(key->begin() + 2, kKeyIdBytes, out.key_id.begin());
  std::copy_n(key->begin() + 2 + kKeyIdBytes, kPublicKeyBytes, out.public_key.begin());
  return out;
}

Expected<void, std::string> verify_release(std::string_view bytes, std::string_view signature_file,
                                           const ReleaseKey& key, std::string_view version) {
  if (!sodium_ready()) return fail(std::string("the cryptography library could not start"));
  auto signature = read_signature_file(signature_file);
  TOVLANE_TRY(signature);
  // The id is only a label that anyone can copy. Comparing it gives a clearer reason for a wrong
  // key; the proof is the signature check below.
  if (signature->key_id != key.key_id) return fail(std::string("the release was signed with another key"));

  if (signature->prehashed) {
    std::array<std::uint8_t, kPrehashBytes> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    const std::string_view hashed(reinterpret_cast<const char*>(digest.data()), digest.size());
    if (!ed25519_valid(signature->signature.data(), hashed, key))
      return fail(std::string("the release does not match its signature"));
  } else if (!ed25519_valid(signature->signature.data(), bytes, key)) {
    return fail(std::string("the release does not match its signature"));
  }

  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // "trusted comment: " prefix, which ties the comment to this one file. For "version:0.1.6" that
  // is 64 + 13 = 77 bytes.
  std::string signed_part(reinterpret_cast<const char*>(signature->signature.data()), kSignatureBytes);
  signed_part += signature->trusted_comment;
  if (!ed25519_valid(signature->global_signature.data(), signed_part, key))
    return fail(std::string("the signature's trusted comment does not match its signature"));

  // The comment may be believed only now that its signature has been checked. The version is then
  // compared as exact text, so "0.1.60" does not pass for "0.1.6".
  std::optional<std::string_view> named = signed_version(signature->trusted_comment);
  if (!named) return fail(std::string("the signature names no version"));
  if (*named != version) return fail(std::string("the signature names another version"));
  return {};
}

}  // namespace tovlane::desktop::updates
