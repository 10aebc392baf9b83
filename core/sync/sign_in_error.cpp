/*
 * Words each way a sign-in can fail. Failures of the server or the store pass on the text of the
 * error they hold, and the others have fixed sentences.
 */
#include "core/sync/sign_in_error.h"

#include <ostream>

#include "core/base/overloaded.h"

namespace tovlane {

std::string SignInError::message() const {
  return std::visit(
      Overloaded{
          [](const NotRequested&) { return std::string("this device did not ask for a sign-in link"); },
          [](const Expired&) { return std::string("the sign-in request is older than the link's lifetime"); },
          [](const WrongEmail&) {
            // Names neither address, since WrongEmail carries none.
            return std::string("the link is for another email address than the one this device asked for");
          },
          [](const ServerFailure& failure) { return failure.error.message(); },
          [](const StoreFailure& failure) { return failure.error.message(); },
          [](const Unavailable&) {
            return std::string("the list is unavailable after a failure in another thread");
          },
      },
      kind);
}

// Prints the same text as message(), unlike ServerError, whose stream form names the variant.
std::ostream& operator<<(std::ostream& out, const SignInError& error) { return out << error.message(); }

}  // namespace tovlane
