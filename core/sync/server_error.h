#pragma once
// The failure of one request to the sync or sign-in service. Its display
// text is a lower-case clause without a final stop, embedded by the sync
// client in its messages; it never carries a URL, a token or a code.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>

#include "core/base/expected.h"

namespace tovlane::sync {

struct ServerError {
  struct Unauthorised {  // 401
    bool operator==(const Unauthorised&) const = default;
  };
  struct TooManyRequests {  // 429
    std::uint64_t seconds = 0;  // from Retry-After, 60 when unreadable
    bool operator==(const TooManyRequests&) const = default;
  };
  struct Status {  // any other status outside 200 to 299
    std::uint16_t code = 0;
    bool operator==(const Status&) const = default;
  };
  struct Network {  // no answer, an unreadable body, or a body not as expected
    std::string message;
    bool operator==(const Network&) const = default;
  };
  struct ResponseTooLarge {  // a body over 8 MiB
    bool operator==(const ResponseTooLarge&) const = default;
  };

  std::variant<Unauthorised, TooManyRequests, Status, Network, ResponseTooLarge> kind;

  template <class K>
  bool is() const { return std::holds_alternative<K>(kind); }
  template <class K>
  const K& as() const { return std::get<K>(kind); }

  // "the server did not accept the sign-in", "the server answered 500", ...
  std::string message() const;

  bool operator==(const ServerError&) const = default;
};

// The debug form: the variant's name and its payload.
std::ostream& operator<<(std::ostream& out, const ServerError& error);

template <class T>
using ServerResult = Expected<T, ServerError>;

inline ServerError network_error(std::string message) { return ServerError{ServerError::Network{std::move(message)}}; }

}  // namespace tovlane::sync
