# Cross toolchain for the 64-bit Windows build (posix threads); its programs run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORL_TRIPLET x86_64-w64-mingw32)
set(QUORL_THREADS posix)
set(QUORL_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
