# Cross-compiles for 64-bit Windows with MinGW-w64's POSIX-thread GCC (Debian package
# g++-mingw-w64-x86-64-posix). Executables are linked statically, so they need no MinGW runtime
# DLLs beside them, and ctest runs them under Wine (Debian package wine64) through
# cmake/wine-run.sh, with a Wine prefix of their own inside the build folder.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBRENLO_QT=OFF
# (scripts/build.sh windows does this.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRENLO_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRENLO_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRENLO_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${BRENLO_MINGW_TARGET}-windres)

# Headers and libraries of the target only; programs of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BRENLO_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
