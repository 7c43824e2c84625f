# Writes OUT, a C++ source holding the page scripts SCRIPTS (a "|"-list of files, in the
# order they are to run) as byte arrays: compiled in, a script can never be missing.
string(REPLACE "|" ";" SCRIPTS "${SCRIPTS}")
set(body "")
set(table "")
set(index 0)
foreach(script IN LISTS SCRIPTS)
  file(READ ${script} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  get_filename_component(name ${script} NAME)
  string(APPEND body "const unsigned char kScript${index}[] = {${hex}0};\n")
  string(APPEND table "    {\"${name}\", reinterpret_cast<const char*>(kScript${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from data/page_scripts by cmake/embed_page_scripts.cmake.
#include \"platform/gtk/page_scripts.h\"

namespace nobaru::platform::gtk {
namespace {
${body}}  // namespace

const std::vector<PageScript>& PageScripts() {
  static const std::vector<PageScript> scripts = {
${table}  };
  return scripts;
}

}  // namespace nobaru::platform::gtk
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
