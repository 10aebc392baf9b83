#pragma once
// The failure of a sign-in inside the sync engine.
#include <iosfwd>
#include <string>
#include <variant>

#include "core/base/expected.h"
#include "core/model/error.h"
#include "core/sync/server_error.h"

namespace tovlane {

struct SignInError {
  struct NotRequested {  // no pending request on this device
    bool operator==(const NotRequested&) const = default;
  };
  struct Expired {  // the request is more than 900 s old
    bool operator==(const Expired&) const = default;
  };
  struct WrongEmail {  // the tokens are for another address
    bool operator==(const WrongEmail&) const = default;
  };
  struct ServerFailure {
    sync::ServerError error;
    bool operator==(const ServerFailure&) const = default;
  };
  struct StoreFailure {
    model::Error error;
    bool operator==(const StoreFailure&) const = default;
  };
  struct Unavailable {  // the list lock was left poisoned
    bool operator==(const Unavailable&) const = default;
  };

  using Kind = std::variant<NotRequested, Expired, WrongEmail, ServerFailure, StoreFailure, Unavailable>;
  Kind kind;

  template <class K>
  bool is() const { return std::holds_alternative<K>(kind); }
  template <class K>
  const K& as() const { return std::get<K>(kind); }

  // "this device did not ask for a sign-in link", the server's or the
  // store's own text, ...
  std::string message() const;

  bool operator==(const SignInError&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SignInError& error);

template <class T>
using SignInResult = Expected<T, SignInError>;

}  // namespace tovlane
