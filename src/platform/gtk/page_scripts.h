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

// Another file of data/page_scripts/ built in (a style sheet, a script of another world);
// nullptr for a name that is not.
const char* PageFile(const char* name);

}  // namespace nobaru::platform::gtk
