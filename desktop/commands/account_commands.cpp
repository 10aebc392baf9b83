#include "desktop/commands/account_commands.h"

#include "desktop/commands/list_change.h"

namespace tovlane::desktop {

namespace {

constexpr const char* kUnreachable =
    "Tovlane could not reach the sign-in server. Check the connection and try again.";

nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

class LocalAccountClient final : public AccountClient {
 public:
  LocalAccountClient(App& app, Lists lists) : app_(app), lists_(std::move(lists)) {}

  void wake() override {}

  Expected<nlohmann::json, std::string> account() override {
    auto guard = lists_.list->lock();
    if (!guard.ok()) return fail(std::string(commands::kPoisonedLock));
    store::Store& store = (*guard)->store();
    auto session = store.session_record();
    if (!session.ok()) return fail(session.error().message());
    auto list_account = store.list_account();
    if (!list_account.ok()) return fail(list_account.error().message());
    nlohmann::json view = nlohmann::json::object();
    view["signedIn"] = session->has_value();
    view["email"] = *session ? optional_text((*session)->email) : nlohmann::json(nullptr);
    view["syncing"] = false;
    view["lastSynced"] = nullptr;
    view["problem"] = nullptr;
    view["listEmail"] = *list_account ? optional_text((*list_account)->email) : nlohmann::json(nullptr);
    return view;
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
  return nlohmann::json(nullptr);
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
