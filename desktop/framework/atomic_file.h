#pragma once
// Replacing a file whole: the content goes to a temporary file in the same
// folder, is synced, and is renamed over the target; then the folder is
// synced. A reader (or a crash) never sees half a file, and a reader that
// opened the old file keeps reading the old bytes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/base/expected.h"

namespace tovlane::desktop {

// Creates or replaces `path` with `content`. A symbolic link is followed, so
// the file it names is replaced. A replaced file keeps its permissions; a
// new one gets the usual ones (0666 less the umask). On failure the
// temporary file is removed; the error is the system's. Once the rename
// succeeded the write has happened: a failed sync of the folder after it is
// no failure.
Expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path,
                                                      std::string_view content);

// Makes the renames in `folder` durable.
Expected<void, std::error_code> sync_folder(const std::filesystem::path& folder);
using FolderSync = Expected<void, std::error_code> (*)(const std::filesystem::path& folder);
// As above, with the folder synced by `sync` (tests give one that fails).
Expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                                      FolderSync sync);

// The whole content of a small file; none when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace tovlane::desktop
