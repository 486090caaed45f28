# 64-bit Windows programs with Debian's g++-mingw-w64-x86-64 (see mingw-w64.cmake).
set(MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
