/*
 * Trims the menu WebKit has already built instead of making one: it is refused outright for an
 * undecorated window or a target that cannot be edited, and otherwise loses the entries whose
 * stock action is not cut, copy or paste.
 */
#include "desktop/framework/gtk/page_context_menu.h"

#include <vector>

namespace tovlane::desktop {

namespace {

bool is_edit_entry(WebKitContextMenuItem* item) {
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return true;
    default:
      return false;
  }
}

}  // namespace

gboolean keep_only_edit_entries(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                gpointer decorated) {
  if (GPOINTER_TO_INT(decorated) == 0 || !webkit_hit_test_result_context_is_editable(hit)) return TRUE;
  // Collected first: removing an entry changes the list being walked.
  std::vector<WebKitContextMenuItem*> others;
  for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
    if (!is_edit_entry(item)) others.push_back(item);
  }
  for (WebKitContextMenuItem* item : others) webkit_context_menu_remove(menu, item);
  // FALSE lets WebKit show what is left: Copy, Reload and a separator come down to Copy alone and
  // still open.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace tovlane::desktop
