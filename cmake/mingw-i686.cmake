# Cross toolchain for the 32-bit Windows build; programs run under 32-bit Wine. The release takes the win32 thread
# variant, whose run-time imports only what Windows XP SP3 exports (the posix one pulls in GetTickCount64); the test
# tree takes the posix variant (QUORL_THREADS=posix), which GoogleTest needs for std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUORL_TRIPLET i686-w64-mingw32)
if(NOT QUORL_THREADS)
    set(QUORL_THREADS win32)
endif()
set(QUORL_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
