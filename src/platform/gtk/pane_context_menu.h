#pragma once

#include <functional>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace nobaru::platform::gtk {

// What was under the pointer when the menu was asked for.
struct PaneMenuContext {
  std::string link_uri;  // empty when not over a link
  bool selection = false;
  bool editable = false;
  bool image = false;
};

// One item: either one of WebKit's own editing commands, or ours with its handler.
struct PaneMenuItem {
  enum class Stock { None, Copy, Cut, Paste, SelectAll, CopyLink, CopyImage };
  std::string label;
  Stock stock = Stock::None;
  std::function<void()> run;  // for Stock::None
  bool separator_before = false;
  bool separator_after = false;
  bool enabled = true;  // greyed out when false
};

// The pane's context menu, ours instead of WebKit's: every item comes from the providers
// the pane's owner adds, in the order added, so labels are Japanese whatever the locale
// and nothing appears that the window cannot do.
class PaneContextMenu {
 public:
  using Provider = std::function<void(const PaneMenuContext&, std::vector<PaneMenuItem>&)>;
  explicit PaneContextMenu(WebKitWebView* view);
  ~PaneContextMenu();
  PaneContextMenu(const PaneContextMenu&) = delete;
  PaneContextMenu& operator=(const PaneContextMenu&) = delete;

  void AddProvider(Provider provider) { providers_.push_back(std::move(provider)); }
  // The items for `context`, as the menu would show them (tests read them).
  std::vector<PaneMenuItem> Items(const PaneMenuContext& context) const;
  // The items of the menu last shown (tests run them as the reader's click would).
  const std::vector<PaneMenuItem>& Shown() const { return shown_; }

 private:
  friend struct PaneMenuSignals;
  WebKitWebView* view_;
  std::vector<Provider> providers_;
  std::vector<PaneMenuItem> shown_;
};

}  // namespace nobaru::platform::gtk
