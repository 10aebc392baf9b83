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
// temporary file is removed; the error is the system's.
Expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path,
                                                      std::string_view content);

// The whole content of a small file; none when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace tovlane::desktop
