/*
 * Turns a data directory into a ready ListFacade: open_list prepares the directory and hands the
 * database path to a ListOpener, which opens the store and wraps it through facade_over. The
 * public openers differ only in the credential store they supply, so tests and the app share the
 * rest of the path.
 */
#include "desktop/state/open_list.h"

#include <memory>
#include <system_error>

#include "core/store/memory_credential_store.h"
#include "core/store/secret_service_credential_store.h"

namespace tovlane::desktop {

std::string io_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

namespace {

ListOpener opener_with(std::function<std::shared_ptr<store::CredentialStore>(const std::string&)> credentials) {
  // The factory is captured by value, so the opener stays usable after this function returns.
  return [credentials](const std::filesystem::path& database) -> Expected<ListFacade, std::string> {
    auto opened = store::Store::open(database.string(), credentials(database.string()));
    if (!opened.ok()) return fail(opened.error().message());
    return facade_over(std::move(opened).value());
  };
}

}  // namespace

ListFacade facade_over(store::Store store) {
  return Tovlane::with_store(std::move(store), std::make_shared<SystemClock>(),
                             std::make_shared<SystemRandom>());
}

ListOpener default_list_opener() {
  return opener_with([](const std::string& path) -> std::shared_ptr<store::CredentialStore> {
    return std::make_shared<store::SecretServiceCredentialStore>(path);
  });
}

ListOpener memory_list_opener() {
  // The path is ignored, and each opening gets a credential store object of its own.
  return opener_with([](const std::string&) -> std::shared_ptr<store::CredentialStore> {
    return std::make_shared<store::MemoryCredentialStore>();
  });
}

Expected<ListFacade, std::string> open_list(App& app, const ListOpener& opener) {
  auto directory = app.data_dir();
  if (!directory.ok()) return fail(directory.error());
  std::error_code error;
  // A directory that already exists is no error here, so later starts pass through as well.
  std::filesystem::create_directories(*directory, error);
  if (error) return fail(io_error_text(error));
  return opener(*directory / "tovlane.db");
}

}  // namespace tovlane::desktop
