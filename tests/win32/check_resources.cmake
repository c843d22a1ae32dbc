cmake_minimum_required(VERSION 3.25)
# Fails unless PROGRAM (a Windows .exe) carries what Explorer shows of it: our icon,
# every size of it, a version resource with VERSION, and the manifest that declares it
# DPI-aware. Read back from the finished program, as Windows reads it.
#   cmake -DWINDRES=x86_64-w64-mingw32-windres -DPROGRAM=straight-four.exe
#         -DICON=packaging/icons/straight-four.ico -DVERSION=1.0 -P check_resources.cmake
execute_process(COMMAND ${WINDRES} -i ${PROGRAM} -O rc OUTPUT_VARIABLE resources
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the resources of ${PROGRAM} with ${WINDRES}")
endif()
set(problems "")

# The icon group must list the .ico's images, size for size: the .ico's directory has
# a 16-byte entry per image after a 6-byte header, with the image's width and height
# (0 for 256) in its first two bytes and its length in bytes 8-11, little-endian.
file(READ ${ICON} ico HEX)
string(SUBSTRING "${ico}" 8 4 count_hex)
math(EXPR count "0x${count_hex}" OUTPUT_FORMAT DECIMAL)
math(EXPR count "(${count} % 256) * 256 + ${count} / 256")  # bytes were read big-endian
set(expected "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  math(EXPR at "(6 + ${i} * 16) * 2")
  string(SUBSTRING "${ico}" ${at} 2 width)
  math(EXPR length_at "${at} + 16")
  string(SUBSTRING "${ico}" ${length_at} 8 length_le)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" length_be "${length_le}")
  math(EXPR width "0x${width}")
  math(EXPR length "0x${length_be}" OUTPUT_FORMAT HEXADECIMAL)
  list(APPEND expected "${width}:${length}")
endforeach()
string(REGEX MATCHALL "\"\\\\[0-7]+\\\\[0-7]+\\\\000\\\\000\", 1, 32, 0x[0-9a-fA-F]+L"
       group_entries "${resources}")
set(found "")
foreach(entry IN LISTS group_entries)
  string(REGEX MATCH "^\"\\\\([0-7]+)" _ "${entry}")
  set(octal ${CMAKE_MATCH_1})
  math(EXPR width "(${octal} / 100) * 64 + ((${octal} / 10) % 10) * 8 + ${octal} % 10")
  string(REGEX MATCH "0x([0-9a-fA-F]+)L$" _ "${entry}")
  string(TOLOWER "${CMAKE_MATCH_1}" hex)
  math(EXPR length "0x${hex}" OUTPUT_FORMAT HEXADECIMAL)
  list(APPEND found "${width}:${length}")
endforeach()
if(NOT found STREQUAL expected)
  list(APPEND problems "its icon group (${found}) is not ${ICON} (${expected})")
endif()
string(REGEX MATCHALL "[0-9]+ 3 /\\* RT_ICON \\*/" icon_images "${resources}")
list(LENGTH icon_images image_count)
if(NOT image_count EQUAL count)
  list(APPEND problems "it has ${image_count} icon images, not ${count}")
endif()

# The version, in the numbers Explorer's Details tab shows and in the strings.
string(REPLACE "." ";" version_parts "${VERSION}")
list(LENGTH version_parts parts)
while(parts LESS 4)
  list(APPEND version_parts 0)
  math(EXPR parts "${parts} + 1")
endwhile()
list(JOIN version_parts ", " version_commas)
string(APPEND version_commas "\n")
foreach(wanted IN ITEMS "FILEVERSION ${version_commas}" "PRODUCTVERSION ${version_commas}"
                        "VALUE \"ProductName\", \"straight-four\""
                        "VALUE \"ProductVersion\", \"${VERSION}\""
                        "VALUE \"FileVersion\", \"${VERSION}\""
                        "VALUE \"FileDescription\", \"straight-four: ")
  string(FIND "${resources}" "${wanted}" at)
  if(at EQUAL -1)
    string(STRIP "${wanted}" wanted)
    list(APPEND problems "its version resource lacks ${wanted}")
  endif()
endforeach()

# The manifest, without which Windows would stretch the window into a blur.
if(NOT resources MATCHES "1 24 /\\* RT_MANIFEST \\*/" OR NOT resources MATCHES "PerMonitorV2")
  list(APPEND problems "it has no manifest declaring per-monitor DPI awareness")
endif()

if(problems)
  list(JOIN problems "; " problems)
  message(FATAL_ERROR "${PROGRAM}: ${problems}")
endif()
message(STATUS "${PROGRAM}: icon (${found}), version ${VERSION} and manifest")
