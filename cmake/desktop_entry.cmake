# Run at install time: writes the desktop entry with the installed program's absolute
# path, so the menu starts it also where the bin folder is not on the session's PATH
# (~/.local/bin of a first install, until the next login).
set(program "${CMAKE_INSTALL_PREFIX}/${NOBARU_INSTALL_BINDIR}/nobaru")
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(NOBARU_DESKTOP_EXEC "${program}")
else()
  # Quoted as the entry format asks; its string escapes double every backslash once more.
  string(REPLACE "\\" "\\\\\\\\" exec "${program}")
  foreach(special "\"" "`" "$")
    string(REPLACE "${special}" "\\\\${special}" exec "${exec}")
  endforeach()
  string(REPLACE "%" "%%" exec "${exec}")
  set(NOBARU_DESKTOP_EXEC "\"${exec}\"")
endif()
configure_file("${NOBARU_DESKTOP_IN}" "${NOBARU_DESKTOP_OUT}" @ONLY)
