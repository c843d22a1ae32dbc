# The engine, the input handlers and the window contract must build without any
# toolkit: only a backend folder (window/sdl/) may include a toolkit's headers, and
# only the frames' decoder (window/frames/) its JPEG library's.
file(GLOB_RECURSE sources ${SOURCE_DIR}/engine/* ${SOURCE_DIR}/input/*)
file(GLOB contract ${SOURCE_DIR}/window/*.h ${SOURCE_DIR}/window/*.cpp)
list(APPEND sources ${contract})
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|X11/|windows\\.h|turbojpeg|jpeglib)")
  if(includes)
    list(APPEND offenders "${source}: ${includes}")
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "toolkit headers outside a backend:\n${offenders}")
endif()
