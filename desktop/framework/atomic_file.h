#pragma once
// Replacing a small file whole: the content goes to a temporary file in the
// same folder, which is then renamed over the target, so a reader (or a
// crash) never sees half a file.
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/base/expected.h"

namespace tovlane::desktop {

// Creates or replaces `path` with `content`. A symbolic link is followed, so
// the file it names is replaced. A replaced file keeps its permissions; a
// new one gets the usual ones (0666 less the umask). The error is the
// system's.
Expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path,
                                                      std::string_view content);

}  // namespace tovlane::desktop
