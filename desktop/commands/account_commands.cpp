/*
 * Adapts the core's sync client to the AccountClient interface and builds the page commands on
 * that interface. A command calls AccountClient, whose implementation here forwards to the shared
 * Client and reduces a Problem to its message; the command then makes the reply, which is JSON
 * null when there is nothing to return. The loops and the commands work on the same Client object.
 */
#include "desktop/commands/account_commands.h"

namespace tovlane::desktop {

namespace {

Expected<void, std::string> message_of(const Expected<Unit, Problem>& outcome) {
  if (!outcome.ok()) return fail(outcome.error().message);
  return {};
}

// The loops run for the life of the process: nothing raises their Stop.
class SyncAccountClient final : public AccountClient {
 public:
  explicit SyncAccountClient(std::shared_ptr<Client> client) : client_(std::move(client)) {}

  void wake() override { client_->wake(); }

  Expected<JsonText, std::string> account() override {
    auto view = client_->account();
    if (!view.ok()) return fail(view.error().message);
    // The view has already been written as JSON text, so it is passed on as it stands.
    return JsonText::verbatim(view->to_json());
  }

  Expected<void, std::string> request_sign_in_link(const std::string& email) override {
    return message_of(client_->request_sign_in_link(email));
  }

  Expected<void, std::string> sign_in(const std::string& code_or_link) override {
    // Whatever the client returns on success is dropped: this interface reports only whether
    // signing in worked.
    auto signed_in = client_->sign_in(code_or_link);
    if (!signed_in.ok()) return fail(signed_in.error().message);
    return {};
  }

  Expected<void, std::string> sign_out() override { return message_of(client_->sign_out()); }

  bool sign_in_from_link(const std::string& link) override { return client_->sign_in_from_link(link); }

  void run_syncs() override {
    // A local Stop is enough, because the loop runs inside this call and so cannot outlive it.
    const Stop never;
    client_->run_syncs(never);
  }

  void listen() override {
    const Stop never;
    client_->listen(never);
  }

 private:
  std::shared_ptr<Client> client_;
};

// Tells the page that a command without a result succeeded, by answering null; a failure keeps its
// message unchanged.
CommandResult null_or_text(const Expected<void, std::string>& outcome) {
  if (!outcome.ok()) return fail(outcome.error());
  return JsonText::null();
}

}  // namespace

// The adapter shares ownership, so the Client lives at least as long as the adapter does.
std::shared_ptr<AccountClient> sync_account_client(std::shared_ptr<Client> client) {
  return std::make_shared<SyncAccountClient>(std::move(client));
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
