# The engine, the input handlers and the window code every backend shares build without
# any toolkit: only a backend folder (window/x11/, window/win32/, window/web/) includes a
# system's headers, and only the frames' decoders their JPEG library's. Includes follow
# the same direction as the libraries (engine <- input <- frames <- window <-
# backend), which the linker checks for calls but cannot see for headers alone; the
# platform contract (window/platform.h, window/system.h) names no toolkit type at all.
set(toolkit
    "(X11/|xcb/|wayland-|xkbcommon/|libdecor|emscripten/|windows\\.h|windowsx\\.h|wincodec\\.h|dwmapi\\.h|turbojpeg|jpeglib)")
set(offenders "")
function(check folder_glob forbidden)
  file(GLOB sources ${folder_glob})
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]${forbidden}")
    if(includes)
      string(APPEND offenders "${source}: ${includes}\n")
    endif()
  endforeach()
  set(offenders "${offenders}" PARENT_SCOPE)
endfunction()

check("${SOURCE_DIR}/engine/*" "(${toolkit}|input/|window/)")
check("${SOURCE_DIR}/input/*" "(${toolkit}|window/)")
# The frames know the engine's frame format and nothing of the window that shows them.
check("${SOURCE_DIR}/frames/*.h" "(${toolkit}|input/|window/)")
# The browser's own record source and the decoders are each their system's own.
foreach(shared IN ITEMS builtin_frames builtin_records picture_record)
  check("${SOURCE_DIR}/frames/${shared}.cpp" "(${toolkit}|input/|window/)")
endforeach()
check("${SOURCE_DIR}/window/*.[hc]*" "(${toolkit}|window/(x11|win32|web|posix|wayland)/)")
# What the Linux backends share is no window system's, and knows none of them.
check("${SOURCE_DIR}/window/posix/*" "(${toolkit}|window/(x11|win32|web|wayland)/)")
# The X harness stands below every test and benchmark that drives a real window, the
# Wine ones included, and knows none of them.
check("${SOURCE_DIR}/tests/xharness/*" "(tests/(window|win32|package)|bench/)")
if(offenders)
  message(FATAL_ERROR "includes against the layout:\n${offenders}")
endif()
