# `make package`: a .deb of what `cmake --install` puts in place, under /usr. Its
# dependencies are the Debian packages of the libraries the programs actually link
# (dpkg-shlibdeps), plus what is loaded at run time without being linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nobaru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for a regional Japanese bulletin board")
set(CPACK_PACKAGE_DESCRIPTION
    "のばる shows one regional bulletin board in two browser panes and adds a list of the\n"
    "threads changed since the last visit, per-room read logs, a pre-filled comment form,\n"
    "an update monitor and a small two-party chat. nobaru-board, a local stand-in for the\n"
    "board, comes with it.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Nobaru developers")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The room pictures are SVG: GTK reads them through the loader this package provides.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "librsvg2-common")
# The style sheet asks for Noto Sans CJK JP.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
include(CPack)
