# The version every program reports (--version, the About box), from project(VERSION): one
# generated header, so that a new version is a change to CMakeLists.txt alone. The release
# date goes into the manual pages, the AppStream metainfo and the package's changelog.
set(BRENLO_RELEASE_DATE 2026-12-25)
set(BRENLO_RELEASE_TIME "Fri, 25 Dec 2026 12:00:00 +0000")
configure_file(${CMAKE_CURRENT_LIST_DIR}/brenlo_version.h.in ${CMAKE_BINARY_DIR}/generated/brenlo_version.h @ONLY)
add_library(brenlo_version INTERFACE)
target_include_directories(brenlo_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
