#pragma once
// Opens tovlane.db in the application data directory, creating the directory
// (and its missing parents) first.
#include <filesystem>
#include <functional>
#include <string>

#include "core/base/expected.h"
#include "core/store/store.h"
#include "desktop/framework/app.h"
#include "desktop/state/lists.h"

namespace tovlane::desktop {

// Opens the store at a database path and builds the facade around it.
using ListOpener = std::function<Expected<ListFacade, std::string>(const std::filesystem::path& database)>;

// The app's opener: the session's secret lives in the Secret Service.
ListOpener default_list_opener();
// For tests and the test host: the secret stays in memory.
ListOpener memory_list_opener();

// Builds the facade over an opened store, with the real clock and the
// system's randomness.
ListFacade facade_over(store::Store store);

// The error is the text of the first failure: the data directory unknown, the
// directory not creatable (the system's I/O error), or the store's error.
Expected<ListFacade, std::string> open_list(App& app, const ListOpener& opener);

// "Not a directory (os error 20)": how the system's I/O errors read.
std::string io_error_text(const std::error_code& error);

}  // namespace tovlane::desktop
