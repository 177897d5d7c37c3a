# What `cmake --install` puts where: both programs, their manual pages, the shell completion,
# and for the desktop program its menu entry, icons and AppStream metadata.
include(GNUInstallDirs)

set(VISTREL_APP_ID "com.tollerby.vistrel" CACHE STRING "AppStream component id")
set(VISTREL_RELEASE_DATE "2026-12-16")
set(VISTREL_CHANGELOG_DATE "Wed, 16 Dec 2026 00:00:00 +0000")  # the same day, as Debian writes it
set(VISTREL_MAINTAINER "Vistrel maintainers <maintainers@users.noreply.c-seed-2738df19.example>"
    CACHE STRING "The package's maintainer and upstream contact")
set(share ${PROJECT_SOURCE_DIR}/resources)
set(staged ${PROJECT_BINARY_DIR}/install-files)

# Manual pages are installed compressed, as Debian keeps them.
function(vistrel_install_man page)
  find_program(GZIP_PROGRAM gzip REQUIRED)
  add_custom_command(OUTPUT ${staged}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${share}/man/${page} > ${staged}/${page}.gz
    DEPENDS ${share}/man/${page} VERBATIM)
  add_custom_target(man-${page} ALL DEPENDS ${staged}/${page}.gz)
  install(FILES ${staged}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# What Debian asks of every package: its copyright, and its changelog compressed.
set(docs ${CMAKE_INSTALL_DATADIR}/doc/vistrel)
configure_file(${share}/debian/copyright.in ${staged}/copyright @ONLY)
configure_file(${share}/debian/changelog.in ${staged}/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${staged}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${staged}/changelog > ${staged}/changelog.gz
  DEPENDS ${staged}/changelog VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${staged}/changelog.gz)
install(FILES ${staged}/copyright ${staged}/changelog.gz DESTINATION ${docs})
# The user guide, compressed as Debian keeps documents; the desktop program also carries it as
# its help (使用帮助, F1).
add_custom_command(OUTPUT ${staged}/README.md.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/README.md > ${staged}/README.md.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md VERBATIM)
add_custom_target(package-readme ALL DEPENDS ${staged}/README.md.gz)
install(FILES ${staged}/README.md.gz DESTINATION ${docs})

install(TARGETS vistrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
vistrel_install_man(vistrel-cli.1)
install(FILES ${share}/completion/vistrel-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vistrel-cli)
# `vistrel-cli watch` every 6 hours for a seller who enables the timer
# (systemctl --user enable --now vistrel-watch.timer); <prefix>/lib/systemd/user is on the user
# manager's search path for /usr and /usr/local alike.
install(FILES ${share}/systemd/vistrel-watch.service ${share}/systemd/vistrel-watch.timer
        DESTINATION lib/systemd/user)
# Beside <prefix>/bin it tells the programs that they are an installed copy, which keeps its
# settings and data in the user's XDG folders (see src/core/HomeFolders.h).
file(CONFIGURE OUTPUT ${staged}/installed CONTENT "vistrel @PROJECT_VERSION@: settings in \
$XDG_CONFIG_HOME/vistrel, data in $XDG_DATA_HOME/vistrel\n")
install(FILES ${staged}/installed DESTINATION ${CMAKE_INSTALL_DATADIR}/vistrel)

if(VISTREL_GUI)
  install(TARGETS vistrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  vistrel_install_man(vistrel.1)
  install(FILES ${share}/vistrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${share}/vistrel.metainfo.xml.in ${staged}/${VISTREL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${staged}/${VISTREL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${share}/icons/vistrel.svg DESTINATION ${icons}/scalable/apps)
  # The bitmap sizes menus ask for, drawn from the scalable icon at build time.
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(pngs)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${staged}/icons/${size}/vistrel.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}/icons/${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${share}/icons/vistrel.svg
      DEPENDS ${share}/icons/vistrel.svg VERBATIM)
    list(APPEND pngs ${png})
    install(FILES ${png} DESTINATION ${icons}/${size}x${size}/apps)
  endforeach()
  add_custom_target(vistrel-icons ALL DEPENDS ${pngs})
endif()
