# Shared by the two Windows cross toolchains: set SF_MINGW_TRIPLET before including it.
# The posix flavour of mingw-w64 is the one whose libstdc++ has std::thread and friends.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${SF_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SF_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SF_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${SF_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe that needs no DLL of ours: libgcc, libstdc++ and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and tools run under Wine (a 64-bit program only: no 32-bit loader here). The
# script gives each run a throw-away prefix that never asks to download anything.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run ${CMAKE_BINARY_DIR}/wineprefix)
