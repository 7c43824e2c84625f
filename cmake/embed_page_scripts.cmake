# Writes OUT, a C++ source holding the page scripts SCRIPTS (a "|"-list of files, in the
# order they are to run in the panes' script world) and the page files FILES (a "|"-list,
# each looked up by its name) as byte arrays: compiled in, none can ever be missing.
cmake_minimum_required(VERSION 3.20)  # policies of today in script mode too
string(REPLACE "|" ";" SCRIPTS "${SCRIPTS}")
string(REPLACE "|" ";" FILES "${FILES}")
set(body "")
set(scripts "")
set(files "")
set(index 0)
foreach(kind IN ITEMS scripts files)
  if(kind STREQUAL "scripts")
    set(list ${SCRIPTS})
  else()
    set(list ${FILES})
  endif()
  foreach(file IN LISTS list)
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    get_filename_component(name ${file} NAME)
    string(APPEND body "const unsigned char kFile${index}[] = {${hex}0};\n")
    string(APPEND ${kind} "    {\"${name}\", reinterpret_cast<const char*>(kFile${index})},\n")
    math(EXPR index "${index} + 1")
  endforeach()
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from data/page_scripts by cmake/embed_page_scripts.cmake.
#include \"platform/gtk/page_scripts.h\"

#include <cstring>

namespace nobaru::platform::gtk {
namespace {
${body}}  // namespace

const std::vector<PageScript>& PageScripts() {
  static const std::vector<PageScript> scripts = {
${scripts}  };
  return scripts;
}

const char* PageFile(const char* name) {
  static const std::vector<PageScript> files = {
${files}  };
  for (const PageScript& file : files)
    if (std::strcmp(file.name, name) == 0) return file.source;
  return nullptr;
}

}  // namespace nobaru::platform::gtk
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
