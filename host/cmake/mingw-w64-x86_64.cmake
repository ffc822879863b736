# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix threads variant, which gives
# std::thread and std::mutex). Everything is linked statically so the executables need no
# DLL beside them, under Wine or on a real machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALMEO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALMEO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALMEO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TALMEO_MINGW}-windres)
set(CMAKE_AR ${TALMEO_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TALMEO_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TALMEO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test executables are run through Wine (CTest and gtest_discover_tests use this).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
