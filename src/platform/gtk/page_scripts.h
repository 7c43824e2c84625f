#pragma once

#include <vector>

namespace nobaru::platform::gtk {

// The scripts the panes run in their own script world, in the order they run; built into
// the program from data/page_scripts/.
struct PageScript {
  const char* name;
  const char* source;
};
const std::vector<PageScript>& PageScripts();

}  // namespace nobaru::platform::gtk
