#pragma once

#include <string>

namespace nobaru::app {

// Shows `text` in a small window of its own and returns when the user has closed it;
// does nothing when no display can be opened (the caller has said it on stderr too).
// For what stops a start: launched from the menu, nobody reads stderr.
void ShowStartMessage(const std::string& text);

}  // namespace nobaru::app
