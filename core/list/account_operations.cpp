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
  const bool list_reset = account->has_value() && (!session.sub || *session.sub != (*account)->sub);

  if (auto backup = adoption_backup(app_data_dir, list_reset, now)) {
    TOVLANE_TRY(store_.back_up(backup->string()));
  }

  std::optional<model::ListAccount> new_account;
  if (session.sub) new_account = model::ListAccount{*session.sub, session.email};
  // The credential store takes the session before the database changes, so
  // that its refusal leaves the list, the request and the earlier session as
  // they were; a failed transaction puts the earlier session back.
  const std::string session_json = model::Session::serialize(session);
  auto adopted = store_.in_transaction_after_session(session_json, [&](store::Store& store) -> Done {
    if (list_reset) {
      for (const char* sql : kAccountRows) {
        auto statement = store.prepare(sql);
        if (!statement) return fail(std::move(statement).error());
        TOVLANE_TRY(statement->run());
      }
      TOVLANE_TRY(store.delete_cursor());
    }
    TOVLANE_TRY(store.set_sign_in_request(std::nullopt));
    return store.set_list_account(new_account);
  });
  if (!adopted) return fail(std::move(adopted).error());
  return Adoption{list_reset, std::move(*replaced)};
}

}  // namespace tovlane
