#pragma once
// 128-bit identifiers of items, notes, actions and contexts. Written as
// hyphenated lower-case text; read from the usual text forms.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/random.h"

namespace tovlane {

class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  // The nil UUID (all zero).
  constexpr Uuid() = default;
  explicit constexpr Uuid(const Bytes& bytes) : bytes_(bytes) {}

  static constexpr Uuid nil() { return Uuid(); }

  // A random version 4 (variant 10xx) UUID.
  static Uuid random(RandomSource& random);

  // Accepts, with hex digits of either case:
  //   hyphenated 8-4-4-4-12, 32 hex digits without hyphens,
  //   {hyphenated} in braces, and urn:uuid:hyphenated.
  static std::optional<Uuid> parse(std::string_view text);

  // 36 characters, hyphenated, lower case.
  std::string to_string() const;

  const Bytes& bytes() const { return bytes_; }
  bool is_nil() const;

  friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;
  friend constexpr bool operator==(const Uuid&, const Uuid&) = default;

 private:
  Bytes bytes_{};
};

// Hyphenated text, so test failures show ids readably.
std::ostream& operator<<(std::ostream& out, const Uuid& id);

}  // namespace tovlane

template <>
struct std::hash<tovlane::Uuid> {
  std::size_t operator()(const tovlane::Uuid& id) const noexcept;
};
