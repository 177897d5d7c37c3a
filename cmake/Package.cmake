# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh) packs what
# cmake/Install.cmake installs. Its dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VISTREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "copy marketplace items into a local store and export upload packages")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vistrel copies items of other Taobao shops into a local store and exports\n\
chosen items, cleaned and transformed by your rules, as upload packages for\n\
Taobao Assistant 5.x, 4.x and Paipai Assistant. It holds the desktop program\n\
vistrel and the command-line program vistrel-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (dialogs, menus) in Chinese come as data, which no library pulls in.
if(VISTREL_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
endif()
include(CPack)
