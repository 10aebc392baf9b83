#include "desktop/account/web_url.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/base/text.h"
#include "desktop/account/uts46.h"

namespace tovlane::desktop::account {

namespace {

// --- Code points and percent-encode sets ---------------------------------------
// The parser walks the UTF-8 bytes: every character it looks for is ASCII,
// and percent-encoding a code point byte by byte is its UTF-8 encoding.

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
int hex_value(char c) { return is_digit(c) ? c - '0' : lower(c) - 'a' + 10; }

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;  // C0 controls and everything beyond ASCII
  const auto among = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; };
  switch (set) {
    case EncodeSet::c0_control: return false;
    case EncodeSet::fragment: return among(" \"<>`");
    case EncodeSet::query: return among(" \"#<>");
    case EncodeSet::special_query: return among(" \"#<>'");
    case EncodeSet::path: return among(" \"#<>?^`{}");
    case EncodeSet::userinfo: return among(" \"#<>?^`{}/:;=@[\\]|");
  }
  return true;
}

void append_encoded(std::string& out, char c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  if (!in_set(byte, set)) {
    out.push_back(c);
    return;
  }
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0xF]);
}

std::string encoded(std::string_view text, EncodeSet set) {
  std::string out;
  for (const char c : text) append_encoded(out, c, set);
  return out;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// --- Schemes ---------------------------------------------------------------------

bool is_special(std::string_view scheme) {
  return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" || scheme == "ws" ||
         scheme == "wss";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "ftp") return 21;
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

// --- Hosts -----------------------------------------------------------------------

bool is_forbidden_host(char c) { return std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17).find(c) != std::string_view::npos; }
bool is_forbidden_domain(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host(c) || byte < 0x20 || c == '%' || byte == 0x7F;
}

// An IPv4 address's number in decimal, octal ("0" first) or hexadecimal
// ("0x" first); none when it is not one. Large values saturate: they fail
// the range checks all the same.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && lower(part[1]) == 'x') {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    const bool fits = radix == 16 ? is_hex(c) : (is_digit(c) && c - '0' < radix);
    if (!fits) return std::nullopt;
    value = std::min<std::uint64_t>(value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(hex_value(c)),
                                    std::uint64_t{1} << 40);
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> ipv4_host(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    std::optional<std::uint64_t> number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out.push_back('.');
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

std::optional<std::array<std::uint16_t, 8>> ipv6_pieces(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t at = 0;
  const auto c = [&]() -> int { return at < input.size() ? static_cast<unsigned char>(input[at]) : -1; };
  if (c() == ':') {
    if (at + 1 >= input.size() || input[at + 1] != ':') return std::nullopt;
    at += 2;
    compress = ++piece;
  }
  while (c() != -1) {
    if (piece == 8) return std::nullopt;
    if (c() == ':') {
      if (compress) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && c() != -1 && is_hex(static_cast<char>(c()))) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<char>(c())));
      ++at;
      ++length;
    }
    if (c() == '.') {
      if (length == 0 || piece > 6) return std::nullopt;
      at -= length;
      int numbers_seen = 0;
      while (c() != -1) {
        std::optional<unsigned> part;
        if (numbers_seen > 0) {
          if (c() != '.' || numbers_seen >= 4) return std::nullopt;
          ++at;
        }
        if (c() == -1 || !is_digit(static_cast<char>(c()))) return std::nullopt;
        while (c() != -1 && is_digit(static_cast<char>(c()))) {
          const unsigned digit = static_cast<unsigned>(c() - '0');
          if (!part) part = digit;
          else if (*part == 0) return std::nullopt;
          else part = *part * 10 + digit;
          if (*part > 255) return std::nullopt;
          ++at;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (c() == ':') {
      ++at;
      if (c() == -1) return std::nullopt;
    } else if (c() != -1) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string ipv6_text(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces becomes "::".
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    std::string piece;
    for (unsigned value = address[i]; value != 0 || piece.empty(); value >>= 4) piece.insert(piece.begin(), kHex[value & 0xF]);
    out += piece;
    if (i != 7) out.push_back(':');
  }
  return out + "]";
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool has_punycode_label(std::string_view lowered) {
  const std::vector<std::string_view> labels = split_dots(lowered);
  return std::any_of(labels.begin(), labels.end(), [](std::string_view label) { return label.starts_with("xn--"); });
}

// The Standard's "domain to ASCII" (not strict): an ASCII domain without a
// Punycode label is only lower-cased; any other goes through UTS #46.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  std::string lowered;
  for (const char c : domain) lowered.push_back(lower(c));
  if (is_ascii(lowered) && !has_punycode_label(lowered)) {
    if (lowered.empty()) return std::nullopt;
    return lowered;
  }
  return uts46_to_ascii(domain);
}

// The host's serialised form; none when it does not parse.
std::optional<std::string> parse_host(std::string_view input, bool opaque) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) return std::nullopt;
    auto address = ipv6_pieces(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return ipv6_text(*address);
  }
  if (opaque) {
    if (std::any_of(input.begin(), input.end(), is_forbidden_host)) return std::nullopt;
    return encoded(input, EncodeSet::c0_control);
  }
  const std::string domain = percent_decoded(input);
  if (!g_utf8_validate(domain.data(), static_cast<gssize>(domain.size()), nullptr)) return std::nullopt;
  if (domain.find('\0') != std::string::npos) return std::nullopt;
  std::optional<std::string> ascii = domain_to_ascii(domain);
  if (!ascii || std::any_of(ascii->begin(), ascii->end(), is_forbidden_domain)) return std::nullopt;
  if (ends_in_a_number(*ascii)) return ipv4_host(*ascii);
  return ascii;
}

// --- The URL record and the parser's state machine -------------------------------

struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  bool opaque_path = false;
  std::string opaque;               // the path when opaque_path
  std::vector<std::string> path;    // the segments otherwise
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

enum class State {
  scheme_start, scheme, special_authority_slashes, special_authority_ignore_slashes, path_or_authority,
  authority, host, port, file, file_slash, file_host, path_start, path, opaque_path, query, fragment,
};

bool ascii_case_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}
bool is_single_dot(std::string_view s) { return s == "." || ascii_case_equal(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_case_equal(s, ".%2e") || ascii_case_equal(s, "%2e.") || ascii_case_equal(s, "%2e%2e");
}
bool is_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|'); }
bool is_normalised_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalised_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

// The basic URL parser without a base URL: the URL record, or none on failure.
std::optional<Url> parse(std::string_view text) {
  Url url;
  State state = State::scheme_start;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  // The pointer runs one past the end: that position is the end of input.
  for (std::ptrdiff_t at = 0; at <= static_cast<std::ptrdiff_t>(text.size()); ++at) {
    const bool end = at == static_cast<std::ptrdiff_t>(text.size());
    const char c = end ? '\0' : text[static_cast<std::size_t>(at)];
    const std::string_view remaining = end ? std::string_view() : text.substr(static_cast<std::size_t>(at) + 1);
    const bool special = is_special(url.scheme);
    const bool slash = !end && (c == '/' || (special && c == '\\'));
    switch (state) {
      case State::scheme_start:
        if (!end && is_alpha(c)) {
          buffer.push_back(lower(c));
          state = State::scheme;
        } else {
          return std::nullopt;  // no scheme, and no base URL to take one from
        }
        break;
      case State::scheme:
        if (!end && (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) {
          buffer.push_back(lower(c));
        } else if (!end && c == ':') {
          url.scheme = std::exchange(buffer, std::string());
          if (url.scheme == "file") {
            state = State::file;
          } else if (is_special(url.scheme)) {
            state = State::special_authority_slashes;
          } else if (remaining.starts_with('/')) {
            state = State::path_or_authority;
            ++at;
          } else {
            url.opaque_path = true;
            state = State::opaque_path;
          }
        } else {
          return std::nullopt;
        }
        break;
      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        if (!end && c == '/' && remaining.starts_with('/')) ++at;
        else --at;
        break;
      case State::special_authority_ignore_slashes:
        if (end || (c != '/' && c != '\\')) {
          state = State::authority;
          --at;
        }
        break;
      case State::path_or_authority:
        if (!end && c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --at;
        }
        break;
      case State::authority:
        if (!end && c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (const char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username, b, EncodeSet::userinfo);
          }
          buffer.clear();
        } else if (end || slash || c == '?' || c == '#') {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          at -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer.push_back(c);
        }
        break;
      case State::host:
        if (!end && c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          url.host = parse_host(buffer, !special);
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::port;
        } else if (end || slash || c == '?' || c == '#') {
          --at;
          if (special && buffer.empty()) return std::nullopt;
          url.host = parse_host(buffer, !special);
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::path_start;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(c);
        }
        break;
      case State::port:
        if (!end && is_digit(c)) {
          buffer.push_back(c);
        } else if (end || slash || c == '?' || c == '#') {
          if (!buffer.empty()) {
            std::uint64_t port = 0;
            for (const char d : buffer) port = std::min<std::uint64_t>(port * 10 + static_cast<std::uint64_t>(d - '0'), 65536);
            if (port > 65535) return std::nullopt;
            if (default_port(url.scheme) != static_cast<std::uint16_t>(port)) url.port = static_cast<std::uint16_t>(port);
            buffer.clear();
          }
          state = State::path_start;
          --at;
        } else {
          return std::nullopt;
        }
        break;
      case State::file:
        url.host = "";
        if (!end && (c == '/' || c == '\\')) {
          state = State::file_slash;
        } else {
          state = State::path;
          --at;
        }
        break;
      case State::file_slash:
        if (!end && (c == '/' || c == '\\')) {
          state = State::file_host;
        } else {
          state = State::path;
          --at;
        }
        break;
      case State::file_host:
        if (end || c == '/' || c == '\\' || c == '?' || c == '#') {
          --at;
          if (is_drive_letter(buffer)) {
            state = State::path;  // the buffer is the path's first segment
          } else if (buffer.empty()) {
            url.host = "";
            state = State::path_start;
          } else {
            url.host = parse_host(buffer, false);
            if (!url.host) return std::nullopt;
            if (*url.host == "localhost") url.host = "";
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::path_start:
        if (special) {
          state = State::path;
          if (end || (c != '/' && c != '\\')) --at;
        } else if (!end && c == '?') {
          url.query = "";
          state = State::query;
        } else if (!end && c == '#') {
          url.fragment = "";
          state = State::fragment;
        } else if (!end) {
          state = State::path;
          if (c != '/') --at;
        }
        break;
      case State::path:
        if (end || slash || c == '?' || c == '#') {
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer)) {
            if (!slash) url.path.emplace_back();
          } else {
            if (url.scheme == "file" && url.path.empty() && is_drive_letter(buffer)) buffer[1] = ':';
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (!end && c == '?') {
            url.query = "";
            state = State::query;
          } else if (!end && c == '#') {
            url.fragment = "";
            state = State::fragment;
          }
        } else {
          append_encoded(buffer, c, EncodeSet::path);
        }
        break;
      case State::opaque_path:
        if (!end && c == '?') {
          url.query = "";
          state = State::query;
        } else if (!end && c == '#') {
          url.fragment = "";
          state = State::fragment;
        } else if (!end && c == ' ') {
          url.opaque += remaining.starts_with('?') || remaining.starts_with('#') ? "%20" : " ";
        } else if (!end) {
          append_encoded(url.opaque, c, EncodeSet::c0_control);
        }
        break;
      case State::query:
        if (end || c == '#') {
          *url.query += encoded(buffer, special ? EncodeSet::special_query : EncodeSet::query);
          buffer.clear();
          if (!end) {
            url.fragment = "";
            state = State::fragment;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::fragment:
        if (!end) append_encoded(*url.fragment, c, EncodeSet::fragment);
        break;
    }
  }
  return url;
}

std::string serialise(const Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  if (url.opaque_path) {
    out += url.opaque;
  } else {
    if (!url.host && url.path.size() > 1 && url.path[0].empty()) out += "/.";
    for (const std::string& segment : url.path) out += "/" + segment;
  }
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

// Leading and trailing C0 controls and spaces go, then every tab and newline.
std::string cleaned(std::string_view input) {
  const auto c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  for (const char c : input)
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

}  // namespace

std::optional<std::string> serialise_url(std::string_view input) {
  if (!is_valid_utf8(input)) return std::nullopt;
  std::optional<Url> url = parse(cleaned(input));
  if (!url) return std::nullopt;
  return serialise(*url);
}

}  // namespace tovlane::desktop::account
