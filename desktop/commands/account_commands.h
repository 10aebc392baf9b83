#pragma once
// The account commands and the sync client as the desktop sees it: the
// core's client behind a small interface that tests can stand in for.
#include <memory>
#include <string>

#include "core/base/expected.h"
#include "core/sync/client.h"
#include "desktop/framework/command_table.h"
#include "desktop/framework/json_text.h"

namespace tovlane::desktop {

// The sync client, registered in the managed state under this type. Failures
// are the message of the client's problem, shown to the user unchanged.
class AccountClient {
 public:
  virtual ~AccountClient() = default;
  // Wakes the sync thread for an early sync; never waits.
  virtual void wake() = 0;
  // The `AccountView` object's text, from local data only.
  virtual Expected<JsonText, std::string> account() = 0;
  // These three block while they talk to the sign-in service.
  virtual Expected<void, std::string> request_sign_in_link(const std::string& email) = 0;
  virtual Expected<void, std::string> sign_in(const std::string& code_or_link) = 0;
  virtual Expected<void, std::string> sign_out() = 0;
  // Signs in with a deep link's code; a failure becomes the client's status
  // problem. False, having done nothing, when the text is no sign-in link.
  virtual bool sign_in_from_link(const std::string& link) = 0;
  // The sync loop and the event-stream loop, each on the calling thread for
  // the life of the process.
  virtual void run_syncs() = 0;
  virtual void listen() = 0;
};

// The core's sync client as the desktop reaches it.
std::shared_ptr<AccountClient> sync_account_client(std::shared_ptr<Client> client);

namespace commands {

CommandResult account(AccountClient& client);
CommandResult request_sign_in_link(AccountClient& client, const std::string& email);
CommandResult sign_in_with_code(AccountClient& client, const std::string& code);
CommandResult sign_out(AccountClient& client);

}  // namespace commands
}  // namespace tovlane::desktop
