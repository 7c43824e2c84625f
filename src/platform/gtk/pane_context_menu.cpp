/*
 * Replaces WebKit's context menu for one web view with items gathered from the owner's providers.
 * The constructor hooks the view's "context-menu" signal. On each request,
 * PaneMenuSignals::ContextMenu fills a PaneMenuContext from the hit test, clears WebKit's items,
 * asks Items() for the list, keeps it in shown_, and rebuilds the menu. Stock items map to
 * WebKit's own actions. Every other item gets a GSimpleAction whose activate handler holds a heap
 * copy of the item's run function, which FreeItem deletes with the connection.
 */
#include "platform/gtk/pane_context_menu.h"

#include <gio/gio.h>
#include <webkit/webkit.h>

namespace nobaru::platform::gtk {

namespace {

// ContextMenu only calls this for kinds other than None; None, or any unlisted value, falls
// through to NO_ACTION.
WebKitContextMenuAction StockAction(PaneMenuItem::Stock stock) {
  switch (stock) {
    case PaneMenuItem::Stock::Copy:
      return WEBKIT_CONTEXT_MENU_ACTION_COPY;
    case PaneMenuItem::Stock::Cut:
      return WEBKIT_CONTEXT_MENU_ACTION_CUT;
    case PaneMenuItem::Stock::Paste:
      return WEBKIT_CONTEXT_MENU_ACTION_PASTE;
    case PaneMenuItem::Stock::SelectAll:
      return WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL;
    case PaneMenuItem::Stock::CopyLink:
      return WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD;
    case PaneMenuItem::Stock::CopyImage:
      return WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD;
    case PaneMenuItem::Stock::None:
      break;
  }
  return WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
}

// data is the heap std::function attached when the action's activate handler was connected.
void RunItem(GSimpleAction*, GVariant*, gpointer data) {
  // A copy: the handler may rebuild what owns the menu.
  auto run = *static_cast<std::function<void()>*>(data);
  if (run) run();
}

void FreeItem(gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

struct PaneMenuSignals {
  static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                              gpointer data) {
    auto& owner = *static_cast<PaneContextMenu*>(data);
    PaneMenuContext context;
    if (webkit_hit_test_result_context_is_link(hit))
      if (const char* uri = webkit_hit_test_result_get_link_uri(hit)) context.link_uri = uri;
    context.selection = webkit_hit_test_result_context_is_selection(hit);
    context.editable = webkit_hit_test_result_context_is_editable(hit);
    context.image = webkit_hit_test_result_context_is_image(hit);
    // WebKit's default items are all dropped, so only provider items appear.
    webkit_context_menu_remove_all(menu);
    int n = 0;
    bool separator_due = false;
    owner.shown_ = owner.Items(context);
    // item is a copy, so moving item.run below leaves shown_ whole for Shown() and tests.
    for (PaneMenuItem item : owner.shown_) {
      // A separator only goes between items, never before the first (n > 0), and a separator_after
      // on the last item yields nothing. Example: A with separator_after, then B, gives A,
      // separator, B; B with separator_before gives the same.
      if ((item.separator_before || separator_due) && n > 0)
        webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
      separator_due = item.separator_after;
      WebKitContextMenuItem* entry = nullptr;
      if (item.stock != PaneMenuItem::Stock::None) {
        entry = webkit_context_menu_item_new_from_stock_action_with_label(StockAction(item.stock),
                                                                          item.label.c_str());
      } else {
        // Action names follow the position: item0, item1, and so on.
        GSimpleAction* action = g_simple_action_new(("item" + std::to_string(n)).c_str(), nullptr);
        g_simple_action_set_enabled(action, item.enabled);
        g_signal_connect_data(action, "activate", G_CALLBACK(RunItem),
                              new std::function<void()>(std::move(item.run)), FreeItem,
                              GConnectFlags(0));
        entry = webkit_context_menu_item_new_from_gaction(G_ACTION(action), item.label.c_str(),
                                                          nullptr);
        g_object_unref(action);
      }
      webkit_context_menu_append(menu, entry);
      ++n;
    }
    return n == 0;  // an empty menu is not shown at all
  }
};

// this is the signal's data, so the object must stay put while connected; the destructor
// disconnects by the same pointer.
PaneContextMenu::PaneContextMenu(WebKitWebView* view) : view_(view) {
  g_signal_connect(view_, "context-menu", G_CALLBACK(PaneMenuSignals::ContextMenu), this);
}

PaneContextMenu::~PaneContextMenu() { g_signal_handlers_disconnect_by_data(view_, this); }

std::vector<PaneMenuItem> PaneContextMenu::Items(const PaneMenuContext& context) const {
  std::vector<PaneMenuItem> items;
  // Each provider appends in the order added and sees what earlier providers already put in items.
  for (const Provider& provider : providers_) provider(context, items);
  return items;
}

}  // namespace nobaru::platform::gtk
