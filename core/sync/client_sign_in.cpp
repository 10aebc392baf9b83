// Signing in and out, as the settings page and deep links ask for it. The
// messages here are the user's: they never quote the address, the code or a
// token.
#include <string>

#include "core/base/overloaded.h"
#include "core/base/text.h"
#include "core/sync/client.h"
#include "core/sync/sign_in_link.h"

namespace tovlane {
namespace {

constexpr const char* kUnreachable = "Tovlane could not reach the sign-in server. Check the connection and try again.";
constexpr const char* kCodeDidNotWork = "This sign-in code did not work. Request a new link.";

// Picks the wording by what the user can do: a 400 is put down to the address typed, a network
// failure to the connection, and the remaining errors only suggest waiting.
std::string link_request_failure(const sync::ServerError& error) {
  if (error.is<sync::ServerError::Status>() && error.as<sync::ServerError::Status>().code == 400) {
    return "Enter a whole email address.";
  }
  if (error.is<sync::ServerError::Network>()) return kUnreachable;
  return "The sign-in server could not send a link. Try again in a few minutes.";
}

// The visitor needs a branch for each alternative of the error, so a new kind does not compile
// until it has a message here. Store and lock failures reuse Problem's own wording.
std::string sign_in_failure(const SignInError& error, const std::string& device_noun) {
  return std::visit(
      Overloaded{
          [&](const SignInError::NotRequested&) {
            return "This " + device_noun + " did not ask for this sign-in link, so Tovlane did not use it.";
          },
          [](const SignInError::Expired&) {
            return std::string("This sign-in link has expired. Request a new link.");
          },
          [&](const SignInError::WrongEmail&) {
            return "This sign-in link is for a different email address from the one entered on this " + device_noun +
                   ", so Tovlane did not sign in.";
          },
          [](const SignInError::ServerFailure& failure) {
            return std::string(failure.error.is<sync::ServerError::Network>() ? kUnreachable : kCodeDidNotWork);
          },
          [](const SignInError::StoreFailure& failure) { return Problem::from(failure.error).message; },
          [](const SignInError::Unavailable&) { return Problem::unavailable().message; },
      },
      error.kind);
}

}  // namespace

Expected<Unit, Problem> Client::request_sign_in_link(std::string_view email) {
  auto sent = server_->request_sign_in_link(trim_white_space(email));
  if (!sent) return fail(Problem{link_request_failure(sent.error())});
  // Taken only now because the list lock must not be held across the request above. If locking or
  // recording fails, the service has already accepted the request, yet the caller still gets a
  // problem.
  auto held = list_->lock();
  if (!held) return fail(Problem::unavailable());
  // Timed after the service accepted: the link's lifetime starts no earlier.
  auto recorded = (*held)->record_sign_in_request(email, utc_->now());
  if (!recorded) return fail(Problem::from(recorded.error()));
  return Unit{};
}

Expected<bool, Problem> Client::sign_in(std::string_view code_or_link) {
  const std::string_view code = code_from(code_or_link);
  // Input without a code is turned away before the syncer is called, with the same words as a code
  // the server refuses.
  if (code.empty()) return fail(Problem{kCodeDidNotWork});
  // One instant for the request's age, the session's expiry and the backup's name.
  const Timestamp now = utc_->now();
  auto signed_in = syncer_.sign_in(*list_, code, app_data_dir_, now);
  if (!signed_in) return fail(Problem{sign_in_failure(signed_in.error(), device_noun_)});
  // The status is cleared before the listener runs, so a listener that asks for the account does
  // not see the previous session's last sync or problem. A failed sign-in returns above and leaves
  // the status alone.
  reset_status();
  // One reference serves both calls, so they reach the same listener even if another thread
  // replaces it in between.
  const std::shared_ptr<Listener> listener = this->listener();
  if (*signed_in) listener->list_changed();
  listener->account_changed();
  // Lets the sync loop run now instead of waiting out its interval, which is 300 seconds by
  // default.
  wake();
  return *signed_in;
}

bool Client::sign_in_from_link(std::string_view link) {
  if (!is_sign_in_link(link)) return false;
  auto signed_in = sign_in(link);
  if (!signed_in) {
    // Stored before the listener is told, so that the message is there when it looks. The next
    // successful sync clears it.
    set_problem(std::move(signed_in).error().message);
    listener()->account_changed();
  }
  // True even after a failure: the link was a sign-in link and has been dealt with.
  return true;
}

Expected<Unit, Problem> Client::sign_out() {
  auto signed_out = syncer_.sign_out(*list_);
  if (!signed_out) return fail(Problem::from(signed_out.error()));
  reset_status();
  listener()->account_changed();
  return Unit{};
}

}  // namespace tovlane
