cmake_minimum_required(VERSION 3.25)
# A Windows zip, checked as a user would meet it: named for its version and flavour,
# one folder with exactly the program, the README written for Windows and the copyright
# terms, the text files with Windows line ends, and the program inside carrying its
# icon, version and manifest, importing only KnownDLLs and built for a random address.
#   cmake -DZIP=straight-four-1.0-win64.zip -DVERSION=1.0 -DFLAVOUR=win64
#         -DTRIPLET=x86_64-w64-mingw32 -P tests/package/check_zip.cmake
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(folder straight-four-${VERSION}-${FLAVOUR})
get_filename_component(zip_name "${ZIP}" NAME)
if(NOT zip_name STREQUAL "${folder}.zip")
  message(FATAL_ERROR "${zip_name} is not named ${folder}.zip")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP} OUTPUT_VARIABLE listing
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot list ${ZIP}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" listing "${listing}")
list(FILTER listing EXCLUDE REGEX "/$")  # folder entries, where the zip has them
list(SORT listing)
set(expected ${folder}/COPYRIGHT.txt ${folder}/README.txt ${folder}/straight-four.exe)
if(NOT listing STREQUAL expected)
  message(FATAL_ERROR "${zip_name} holds ${listing}, not ${expected}")
endif()

get_filename_component(zip_dir "${ZIP}" DIRECTORY)
set(unpacked ${zip_dir}/check_zip_${FLAVOUR})
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${unpacked}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()
foreach(text README.txt COPYRIGHT.txt)
  # As hex, one byte to a space-separated pair, so that no match straddles two bytes:
  # every line feed must follow a carriage return.
  file(READ ${unpacked}/${folder}/${text} content HEX)
  string(REGEX REPLACE "(..)" " \\1" content "${content}")
  string(REGEX MATCHALL " 0a" line_feeds "${content}")
  string(REGEX MATCHALL " 0d 0a" line_ends "${content}")
  list(LENGTH line_feeds line_feeds)
  list(LENGTH line_ends line_ends)
  if(line_ends EQUAL 0 OR NOT line_ends EQUAL line_feeds)
    message(FATAL_ERROR "${zip_name}: ${text} does not have Windows line ends throughout")
  endif()
endforeach()
# The README is the plain-text one written for Windows users, not the Markdown one.
# Compared as hex as above (CMake's text reading drops carriage returns).
file(READ ${unpacked}/${folder}/README.txt readme HEX)
file(READ ${source_dir}/packaging/README-windows.txt expected_readme HEX)
string(REGEX REPLACE "(..)" " \\1" expected_readme "${expected_readme}")
string(REPLACE " 0a" " 0d 0a" expected_readme "${expected_readme}")
string(REGEX REPLACE "(..)" " \\1" readme "${readme}")
if(NOT readme STREQUAL expected_readme)
  message(FATAL_ERROR "${zip_name}: README.txt is not packaging/README-windows.txt")
endif()

set(program ${unpacked}/${folder}/straight-four.exe)
execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${TRIPLET}-objdump -DPROGRAM=${program}
                        -P ${source_dir}/tests/win32/check_imports.cmake
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -DWINDRES=${TRIPLET}-windres -DPROGRAM=${program}
                        -DICON=${source_dir}/packaging/icons/straight-four.ico -DVERSION=${VERSION}
                        -P ${source_dir}/tests/win32/check_resources.cmake
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${unpacked})
message(STATUS "${zip_name}: ${listing}")
