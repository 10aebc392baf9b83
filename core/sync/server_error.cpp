/*
 * Gives a ServerError two texts, a clause for messages and a short form for debugging. Both visit
 * the same variant, so a new alternative needs a branch in each before the code compiles.
 */
#include "core/sync/server_error.h"

#include <ostream>

#include "core/base/overloaded.h"

namespace tovlane::sync {
// std::visit needs one return type from all branches, so those returning a bare literal state
// std::string; without it they would return const char*.
std::string ServerError::message() const {
  return std::visit(
      Overloaded{
          [](const Unauthorised&) -> std::string { return "the server did not accept the sign-in"; },
          [](const TooManyRequests& e) {
            return "the server asked Tovlane to wait " + std::to_string(e.seconds) + " seconds";
          },
          [](const Status& e) { return "the server answered " + std::to_string(e.code); },
          [](const Network& e) { return "the server could not be reached: " + e.message; },
          [](const ResponseTooLarge&) -> std::string { return "the server sent an answer larger than 8 MB"; },
      },
      kind);
}

// Status 500 prints as "Status(500)". A network message goes between the quotes as it is, without
// escaping.
std::ostream& operator<<(std::ostream& out, const ServerError& error) {
  std::visit(Overloaded{
                 [&](const ServerError::Unauthorised&) { out << "Unauthorised"; },
                 [&](const ServerError::TooManyRequests& e) { out << "TooManyRequests(" << e.seconds << ")"; },
                 [&](const ServerError::Status& e) { out << "Status(" << e.code << ")"; },
                 [&](const ServerError::Network& e) { out << "Network(\"" << e.message << "\")"; },
                 [&](const ServerError::ResponseTooLarge&) { out << "ResponseTooLarge"; },
             },
             error.kind);
  return out;
}

}  // namespace tovlane::sync
