#pragma once
// The built-in application icon on GTK: the default icon of every window, and
// a file of it for the status-bar item (an AppIndicator shows an icon by name
// or by path only).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <string>

#include "core/base/expected.h"

namespace tovlane::desktop {

// The icon decoded: 32 by 32 pixels with alpha. A new reference; null only
// when the built-in bytes are damaged.
GdkPixbuf* load_app_icon();

// Makes the icon the default icon of every window (main thread).
void set_default_window_icon();

// Writes the default window icon (else the built-in one) as a PNG file into
// `folder` and returns its path.
Expected<std::filesystem::path, std::string> write_status_icon(const std::filesystem::path& folder);

}  // namespace tovlane::desktop
