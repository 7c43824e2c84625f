# `make package`: a .deb of what `cmake --install` puts in place, under /usr. Its
# dependencies are the Debian packages of the libraries the programs actually link
# (dpkg-shlibdeps), plus what is loaded at run time without being linked.
# The project's own address, never a person's: it signs the package and its changelog.
set(NOBARU_PACKAGE_CONTACT "Nobaru developers <developers@nobaru.jp>"
    CACHE STRING "Maintainer of the package, as \"Name <address>\"")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nobaru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for a regional Japanese bulletin board")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "のばる shows one regional bulletin board in two browser panes and adds\n"
    "a list of the threads changed since the last visit, per-room read logs,\n"
    "a pre-filled comment form, an update monitor and a small two-party chat.\n"
    "nobaru-board, a local stand-in for the board, comes with it.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NOBARU_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The room pictures are SVG: GTK reads them through the loader this package provides.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "librsvg2-common")
# The style sheet asks for Noto Sans CJK JP.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
include(CPack)

# The licence and the history, where a distribution looks for them (share/doc/nobaru).
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(packaging/changelog.in ${changelog} @ONLY)
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^nobaru \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in: its first entry is not version ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT ${changelog}.gz
                   COMMAND sh -c "gzip -9nc \"$0\" > \"$0.gz\"" ${changelog}
                   DEPENDS ${changelog} VERBATIM)
add_custom_target(nobaru_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_test(NAME package_lintian
         COMMAND ${PROJECT_SOURCE_DIR}/tests/package/lintian_test.sh ${CMAKE_CPACK_COMMAND}
                 ${PROJECT_BINARY_DIR})
set_tests_properties(package_lintian PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 900)
