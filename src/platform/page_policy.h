#pragma once

// What a page shown in a pane may do of its own.

#include <string_view>

namespace nobaru::platform {

// Whether the page at `uri` runs its own scripts (script elements, event attributes,
// "javascript:" links). The client's local pages run none: "wb1.htm" is the board's list
// rewritten, and the rewrite can make live markup of what the board sent inert; the
// comment form needs none. The panes' own scripts run on every page all the same.
bool RunsOwnScripts(std::string_view uri);

}  // namespace nobaru::platform
