# 32-bit x86 Windows (PE32), cross-compiled with mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SF_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
