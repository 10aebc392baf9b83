// The account state of this device: the session (in the credential store),
// the list account, the pending sign-in request and the sync cursor. None of
// them is part of the visible list, so their writes keep the kept state.
#include <system_error>
#include <utility>

#include "core/list/account_backup.h"
#include "core/list/tovlane.h"

namespace tovlane {

Tovlane::Result<std::optional<model::Session>> Tovlane::session() {
  return store_.session_record();
}

Tovlane::Result<std::optional<model::Session>> Tovlane::session_from_item(std::optional<std::string> item) {
  return store_.session_record_from_item(std::move(item));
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

namespace {

// The rows of the list that belong to its account: the confirmed state, the
// queue of local changes and the pins.
constexpr const char* kAccountRows[] = {
    "DELETE FROM confirmed_items",   "DELETE FROM confirmed_contexts", "DELETE FROM confirmed_preferences",
    "DELETE FROM pending_commands",  "DELETE FROM pinned_items",
};

// True when the list holds another account's data than `sub`'s (a session
// without an account id has none of its own). A list without an account
// belongs to nobody yet: the first session takes it over.
bool list_belongs_elsewhere(const std::optional<model::ListAccount>& account, const std::optional<std::string>& sub) {
  return account.has_value() && (!sub || *sub != account->sub);
}

std::optional<model::ListAccount> list_account_of(const model::Session& session) {
  if (!session.sub) return std::nullopt;
  return model::ListAccount{*session.sub, session.email};
}

// The database's half of an adoption: the list emptied when it belonged to
// another account (the cursor with it, so that the next pull starts from the
// beginning), the request used up, the new list account recorded and the
// change marked done.
Tovlane::Done hand_list_over(store::Store& store, bool list_reset, const std::optional<model::ListAccount>& account) {
  if (list_reset) {
    for (const char* sql : kAccountRows) {
      auto statement = store.prepare(sql);
      if (!statement) return fail(std::move(statement).error());
      TOVLANE_TRY(statement->run());
    }
    TOVLANE_TRY(store.delete_cursor());
  }
  TOVLANE_TRY(store.set_sign_in_request(std::nullopt));
  TOVLANE_TRY(store.set_list_account(account));
  return store.set_account_change(std::nullopt);
}

// The backup an adoption writes first, or none when the list stays and a
// backup from before an earlier sign-in is still there.
std::optional<std::filesystem::path> adoption_backup(const std::filesystem::path& dir, bool list_reset,
                                                     Timestamp now) {
  if (list_reset) return dir / account_change_backup(now);
  const std::filesystem::path kept = dir / kBeforeSignInBackup;
  std::error_code error;
  if (std::filesystem::symlink_status(kept, error).type() != std::filesystem::file_type::not_found) {
    return std::nullopt;
  }
  return kept;
}

}  // namespace

Tovlane::Result<Adoption> Tovlane::adopt_session(const model::Session& session,
                                                const std::filesystem::path& app_data_dir, Timestamp now) {
  auto replaced = store_.session_record();
  if (!replaced) return fail(std::move(replaced).error());
  auto account = store_.list_account();
  if (!account) return fail(std::move(account).error());
  const bool list_reset = list_belongs_elsewhere(*account, session.sub);

  if (auto backup = adoption_backup(app_data_dir, list_reset, now)) {
    TOVLANE_TRY(store_.back_up(backup->string()));
  }

  // The credential store and the database cannot change in one step. The
  // change is recorded first, so that a process ended after the credential
  // write finishes it at the next start (settle_account) instead of leaving
  // the new session over the old list.
  TOVLANE_TRY(beside_visible([&] { return store_.set_account_change(model::AccountChange{session.sub}); }));
  // The credential store takes the session before the database changes, so
  // that its refusal leaves the list, the request and the earlier session as
  // they were; a failed transaction puts the earlier session back.
  auto adopted = store_.in_transaction_after_session(model::Session::serialize(session), [&](store::Store& store) {
    return hand_list_over(store, list_reset, list_account_of(session));
  });
  if (!adopted) {
    // Undone, not to be finished later. Should this write fail too, the
    // next settle_account judges by the session the credential store holds.
    (void)beside_visible([&] { return store_.set_account_change(std::nullopt); });
    return fail(std::move(adopted).error());
  }
  return Adoption{list_reset, std::move(*replaced)};
}

Tovlane::Result<SettledAccount> Tovlane::settle_account() {
  auto session = store_.session_record();
  if (!session) return fail(std::move(session).error());
  auto change = store_.account_change();
  if (!change) return fail(std::move(change).error());
  SettledAccount settled;
  if (*change) {
    auto finished = settle_account_change(**change, *session);
    if (!finished) return fail(std::move(finished).error());
    settled.list_reset = *finished;
  }
  auto account = store_.list_account();
  if (!account) return fail(std::move(account).error());
  if (*session && list_belongs_elsewhere(*account, (*session)->sub)) {
    // Nothing says how this session came over the list: it must not see the
    // list's queue or cursor. The list stays for its own account.
    auto removed = sign_out();
    if (!removed) return fail(std::move(removed).error());
    settled.signed_out = std::move(*removed);
    return settled;
  }
  settled.session = std::move(*session);
  return settled;
}

Tovlane::Result<bool> Tovlane::settle_account_change(const model::AccountChange& change,
                                                     const std::optional<model::Session>& session) {
  // The credential write happened only when the stored session is of the
  // changed-to account; otherwise the change never began, or was undone.
  if (!session || session->sub != change.sub) {
    TOVLANE_TRY(beside_visible([&] { return store_.set_account_change(std::nullopt); }));
    return false;
  }
  auto account = store_.list_account();
  if (!account) return fail(std::move(account).error());
  // The adoption's backup was written before the change was recorded.
  const bool list_reset = list_belongs_elsewhere(*account, session->sub);
  TOVLANE_TRY(store_.in_transaction(
      [&](store::Store& store) { return hand_list_over(store, list_reset, list_account_of(*session)); }));
  return list_reset;
}

}  // namespace tovlane
