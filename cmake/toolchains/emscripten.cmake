# The browser build: Debian's emscripten (em++), WebAssembly for any browser.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Quit() and errors unwind through the frame loop as C++ exceptions, which emscripten
# only catches when every object is compiled, and the program linked, with them on.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
