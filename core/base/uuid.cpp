/*
 * Reads, writes, makes and hashes 16-byte ids. Reading picks the text form by length, strips the
 * wrapping and leaves the digits to one shared routine, so the digit rules are the same for each
 * form. Bytes are kept in the order of the text, which is why writing needs no reordering.
 */
#include "core/base/uuid.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace tovlane {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 32 hex digits, with hyphens exactly at 8-4-4-4-12 when `hyphenated`.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
  Uuid::Bytes bytes{};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int value = hex_value(text[i]);
    if (value < 0) return std::nullopt;
    // The first digit of a pair moves up as the second comes in: "5d" gives 0x05, then 0x5D.
    // Callers pass 32 characters, or 36 of which four must be hyphens, so the index stays below
    // 16.
    bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] << 4 | value);
    ++nibble;
  }
  if (nibble != 32) return std::nullopt;
  return Uuid(bytes);
}

// Only `text` is lowered, so `prefix` has to be lower case already.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Uuid Uuid::random(RandomSource& random) {
  Bytes bytes{};
  for (std::size_t half = 0; half < 2; ++half) {
    const std::uint64_t value = random.next_u64();
    // Low byte first by shifting, so a given number yields the same id on machines of either byte
    // order.
    for (std::size_t i = 0; i < 8; ++i) {
      bytes[half * 8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  switch (text.size()) {
    case 32:
      return parse_digits(text, false);
    case 36:
      return parse_digits(text, true);
    case 38:
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return parse_digits(text.substr(1, 36), true);
    case 45:
      if (!starts_with_ignoring_case(text, "urn:uuid:")) return std::nullopt;
      return parse_digits(text.substr(9), true);
    default:
      return std::nullopt;
  }
}

std::string Uuid::to_string() const {
  // Filled in place, then copied once: every pushed command and every row
  // bound by id writes ids.
  static constexpr char kDigits[] = "0123456789abcdef";
  char out[36];
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10: with the 32 digits they fill `out` exactly.
    if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
    out[at++] = kDigits[bytes_[i] >> 4];
    out[at++] = kDigits[bytes_[i] & 0x0F];
  }
  return std::string(out, sizeof out);
}

bool Uuid::is_nil() const {
  return std::all_of(bytes_.begin(), bytes_.end(), [](std::uint8_t b) { return b == 0; });
}

std::ostream& operator<<(std::ostream& out, const Uuid& id) { return out << id.to_string(); }

}  // namespace tovlane

// Copies the halves out because a byte array need not be aligned for 64-bit reads. The value
// depends on the machine's byte order, so it must not be stored.
std::size_t std::hash<tovlane::Uuid>::operator()(const tovlane::Uuid& id) const noexcept {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::memcpy(&high, id.bytes().data(), 8);
  std::memcpy(&low, id.bytes().data() + 8, 8);
  // Multiplying one half first keeps ids with two equal halves from all cancelling to 0.
  return std::hash<std::uint64_t>()(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
