#pragma once
// File names reach SQLite as URIs (the connection is opened with URI names
// on), so a path is handed over as a "file:" URI that percent-encodes every
// byte with a meaning in URIs. SQLite decodes it back to the very same bytes,
// so a path that itself starts with "file:" or holds '?' or '#' names exactly
// the file it spells, and bytes that are not UTF-8 stay as they are.
#include <optional>
#include <string>
#include <string_view>

namespace tovlane::store {

// The URI for `path`; none when the path holds a NUL byte (no file name can).
std::optional<std::string> sqlite_file_uri(std::string_view path);

}  // namespace tovlane::store
