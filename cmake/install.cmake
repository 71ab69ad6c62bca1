# Installing on Linux: the three programs, the menu entry with its icon, AppStream metainfo,
# manual pages, bash completion for the two command-line programs and a user's read-me, where
# GNUInstallDirs puts them, in two components: `tools`, the command-line programs with their
# pages and completion, and `dialog`, the dialog with its menu entry. cmake/package.cmake makes
# a Debian package of each (brenlo-tools and brenlo).
# Not in a sanitizer build, which is only ever run from its build folder.
if(NOT BRENLO_QT OR NOT UNIX OR APPLE OR BRENLO_SANITIZE)
  return()
endif()
include(GNUInstallDirs)

set(BRENLO_PACKAGE_MAINTAINER "Brenlo developers <brenlo@example.org>" CACHE STRING
    "Maintainer named by the Debian package and its changelog")
set(generated ${CMAKE_BINARY_DIR}/install)

install(TARGETS brenlo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dialog)
install(TARGETS brenlo-monitor brenlo-send RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
# A stripped install (the packages) also drops the compiler's and the linker's notes, as
# Debian's own packages do: the section of compiler versions and .note.
foreach(program brenlo brenlo-monitor brenlo-send)
  if(program STREQUAL brenlo)
    set(component dialog)
  else()
    set(component tools)
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endforeach()

# The icon theme's sizes of the program's own icon, drawn by the tool that draws the icon
# the dialog shows.
set(icon_sizes 16 22 24 32 48 64 128 256)
set(theme_icons)
foreach(size IN LISTS icon_sizes)
  list(APPEND theme_icons ${generated}/hicolor/${size}x${size}/apps/brenlo.png)
endforeach()
add_custom_command(OUTPUT ${theme_icons}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:brenlo_make_icons> --hicolor ${generated}/hicolor
  DEPENDS brenlo_make_icons
  COMMENT "Drawing the menu entry's icons")
install(DIRECTORY ${generated}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT dialog)

# Manual pages and the changelog carry the version; Debian wants them compressed, without a
# name or time in the gzip header so that the same sources give the same package, and so the
# read-me too.
set(compressed)
foreach(page brenlo brenlo-monitor brenlo-send)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.1.in ${generated}/man/${page}.1 @ONLY)
  list(APPEND compressed ${generated}/man/${page}.1)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${generated}/doc/changelog @ONLY)
list(APPEND compressed ${generated}/doc/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README ${generated}/doc/README COPYONLY)
list(APPEND compressed ${generated}/doc/README)
set(compressed_outputs)
foreach(file IN LISTS compressed)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9 -n -k -f ${file}
    DEPENDS ${file})
  list(APPEND compressed_outputs ${file}.gz)
endforeach()
add_custom_target(brenlo_install_files ALL DEPENDS ${theme_icons} ${compressed_outputs})

install(FILES ${generated}/man/brenlo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT dialog)
install(FILES ${generated}/man/brenlo-monitor.1.gz ${generated}/man/brenlo-send.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.brenlo.Brenlo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT dialog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/org.brenlo.Brenlo.metainfo.xml.in
               ${generated}/org.brenlo.Brenlo.metainfo.xml @ONLY)
install(FILES ${generated}/org.brenlo.Brenlo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT dialog)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brenlo-send.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME brenlo-send COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brenlo-monitor.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME brenlo-monitor COMPONENT tools)
# Each package has a documentation folder of its own: the copyright, the changelog and the read-me.
foreach(component_package dialog:brenlo tools:brenlo-tools)
  string(REPLACE ":" ";" pair ${component_package})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${generated}/doc/changelog.gz ${generated}/doc/README.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
