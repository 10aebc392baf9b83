// The account state of this device: the session (in the credential store),
// the list account, the pending sign-in request and the sync cursor. None of
// them is part of the visible list, so their writes keep the kept state.
#include <utility>

#include "core/list/tovlane.h"

namespace tovlane {

Tovlane::Result<std::optional<model::Session>> Tovlane::session() {
  return store_.session_record();
}

Tovlane::Result<std::optional<model::ListAccount>> Tovlane::list_account() {
  return store_.list_account();
}

Tovlane::Result<std::optional<model::SignInRequest>> Tovlane::sign_in_request() {
  return store_.sign_in_request();
}

Tovlane::Done Tovlane::record_sign_in_request(std::string_view address, Timestamp now) {
  const model::SignInRequest request{model::SignInRequest::normalise_email(address), now};
  return beside_visible([&] { return store_.set_sign_in_request(request); });
}

Tovlane::Done Tovlane::store_session(const model::Session& session) {
  return beside_visible([&] {
    return store_.in_transaction([&](store::Store& store) -> Done {
      TOVLANE_TRY(store.set_session_record(session));
      auto account = store.list_account();
      if (!account) return fail(std::move(account).error());
      if (*account || !session.sub) return Unit{};
      return store.set_list_account(model::ListAccount{*session.sub, session.email});
    });
  });
}

Tovlane::Result<std::optional<model::Session>> Tovlane::sign_out() {
  auto current = store_.session_record();
  // An unreadable session is cleared like any other; there is just no
  // refresh token to hand back for revoking.
  if (!current && current.error().kind() != model::Error::Kind::Corrupt) {
    return fail(std::move(current).error());
  }
  std::optional<model::Session> removed = current ? std::move(*current) : std::nullopt;
  auto cleared = beside_visible([&] {
    return store_.in_transaction([](store::Store& store) -> Done {
      TOVLANE_TRY(store.set_session(std::nullopt));
      return store.delete_cursor();
    });
  });
  if (!cleared) return fail(std::move(cleared).error());
  return removed;
}

}  // namespace tovlane
