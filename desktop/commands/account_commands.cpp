#include "desktop/commands/account_commands.h"

#include "core/base/json_writer.h"
#include "desktop/commands/list_change.h"

namespace tovlane::desktop {

namespace {

constexpr const char* kUnreachable =
    "Tovlane could not reach the sign-in server. Check the connection and try again.";

// {"signedIn","email","syncing","lastSynced","problem","listEmail"}, in that
// order, as the settings page reads it.
std::string account_view(const std::optional<std::string>& email, bool signed_in,
                         const std::optional<std::string>& list_email) {
  auto text = [](json::Writer& w, const std::string& value) { w.string(value); };
  json::Writer writer;
  writer.begin_object().key("signedIn").boolean(signed_in).key("email").optional(email, text);
  writer.key("syncing").boolean(false).key("lastSynced").null().key("problem").null();
  writer.key("listEmail").optional(list_email, text).end_object();
  return writer.take();
}

class LocalAccountClient final : public AccountClient {
 public:
  LocalAccountClient(App& app, Lists lists) : app_(app), lists_(std::move(lists)) {}

  void wake() override {}

  Expected<JsonText, std::string> account() override {
    auto guard = lists_.list->lock();
    if (!guard.ok()) return fail(std::string(commands::kPoisonedLock));
    store::Store& store = (*guard)->store();
    auto session = store.session_record();
    if (!session.ok()) return fail(session.error().message());
    auto list_account = store.list_account();
    if (!list_account.ok()) return fail(list_account.error().message());
    const std::optional<std::string> email = *session ? (*session)->email : std::nullopt;
    const std::optional<std::string> list_email = *list_account ? (*list_account)->email : std::nullopt;
    return JsonText::verbatim(account_view(email, session->has_value(), list_email));
  }

  Expected<void, std::string> request_sign_in_link(const std::string&) override {
    return fail(std::string(kUnreachable));
  }
  Expected<void, std::string> sign_in(const std::string&) override { return fail(std::string(kUnreachable)); }

  // Without a service to revoke at, signing out forgets the stored session.
  Expected<void, std::string> sign_out() override {
    {
      auto guard = lists_.list->lock();
      if (!guard.ok()) return fail(std::string(commands::kPoisonedLock));
      auto cleared = (*guard)->store().set_session(std::nullopt);
      if (!cleared.ok()) return fail(cleared.error().message());
    }
    app_.events().emit("account-changed", nullptr);
    return {};
  }

 private:
  App& app_;
  Lists lists_;
};

CommandResult null_or_text(const Expected<void, std::string>& outcome) {
  if (!outcome.ok()) return fail(outcome.error());
  return JsonText::null();
}

}  // namespace

std::shared_ptr<AccountClient> local_account_client(App& app, Lists lists) {
  return std::make_shared<LocalAccountClient>(app, std::move(lists));
}

namespace commands {

CommandResult account(AccountClient& client) {
  auto view = client.account();
  if (!view.ok()) return fail(view.error());
  return std::move(view).value();
}

CommandResult request_sign_in_link(AccountClient& client, const std::string& email) {
  return null_or_text(client.request_sign_in_link(email));
}

CommandResult sign_in_with_code(AccountClient& client, const std::string& code) {
  return null_or_text(client.sign_in(code));
}

CommandResult sign_out(AccountClient& client) { return null_or_text(client.sign_out()); }

}  // namespace commands
}  // namespace tovlane::desktop
