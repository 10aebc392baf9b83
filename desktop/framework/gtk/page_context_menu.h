#pragma once
// The pages never show the web engine's own context menu (Back, Forward,
// Reload, Inspect...). A text field in an ordinary window keeps Cut, Copy and
// Paste; anything else gets no menu at all, and nor does a floating panel
// (an undecorated window): a menu takes the keyboard, and the panel would
// fold as if the user had left it.
#include <webkit2/webkit2.h>

namespace tovlane::desktop {

// A "context-menu" handler of a WebKitWebView whose data is
// GINT_TO_POINTER(whether its window is decorated): trims the menu, and
// returns TRUE (nothing shown) when no entry is left.
gboolean keep_only_edit_entries(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                WebKitHitTestResult* hit, gpointer data);

}  // namespace tovlane::desktop
