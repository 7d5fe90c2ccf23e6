# Cross-build for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, whose
# std::thread and std::mutex are winpthreads'). Programs link statically, so that one .exe runs on
# a clean Windows; the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(motorlab_mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${motorlab_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${motorlab_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${motorlab_mingw_triplet}-windres)

# Libraries and headers come from the MinGW-w64 sysroot only; host programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${motorlab_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest starts every test program through Wine, in a Wine prefix of the build's own; a test
# program starts the programs it tests itself, inside Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
