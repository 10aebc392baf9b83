#include "desktop/account/uts46.h"

#include <unicode/uidna.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace tovlane::desktop::account {

namespace {

// What the URL Standard's options do not check: lengths (VerifyDnsLength
// false; an empty label is one of them) and hyphens (CheckHyphens false).
constexpr std::uint32_t kUncheckedErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                           UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                           UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct CloseIdna {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using Idna = std::unique_ptr<UIDNA, CloseIdna>;

Idna open_idna() {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                    UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                &status);
  if (U_FAILURE(status)) return nullptr;
  return Idna(idna);
}

bool has_checked_errors(const UIDNAInfo& info) { return (info.errors & ~kUncheckedErrors) != 0; }

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  if (domain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  const Idna idna = open_idna();
  if (!idna) return std::nullopt;
  const auto size = static_cast<std::int32_t>(domain.size());
  // A first pass for the size, then the conversion.
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t needed = uidna_nameToASCII_UTF8(idna.get(), domain.data(), size, nullptr, 0, &info, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::string ascii(static_cast<std::size_t>(needed), '\0');
  info = UIDNA_INFO_INITIALIZER;
  status = U_ZERO_ERROR;
  uidna_nameToASCII_UTF8(idna.get(), domain.data(), size, ascii.data(), needed, &info, &status);
  if (U_FAILURE(status) || has_checked_errors(info) || ascii.empty()) return std::nullopt;
  return ascii;
}

}  // namespace tovlane::desktop::account
