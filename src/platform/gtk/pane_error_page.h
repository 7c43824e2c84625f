#pragma once

#include <string>

typedef struct _GError GError;

namespace nobaru::platform::gtk {

// What a pane shows in place of a page that could not be loaded: the cause in plain
// words, the address, and a "再読み込み" link that tries the address again. UTF-8 HTML
// without a title, so the pane is still named after the address.
std::string PaneErrorPage(const std::string& uri, const GError* error);
// The same with the cause in words of its own.
std::string PaneErrorPage(const std::string& uri, const std::string& cause);

// The cause of a failed load, in plain Japanese words.
std::string LoadFailureCause(const GError* error);

// What went wrong with the process that showed a page, for the same page.
enum class PaneTrouble {
  Unanswering,  // it stopped answering, and was ended
  Ended,        // it ended by itself (a crash, too much memory)
};
std::string PaneErrorPage(const std::string& uri, PaneTrouble trouble);

}  // namespace nobaru::platform::gtk
