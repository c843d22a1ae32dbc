# Settings every target of ours shares: language level and warnings are set per target.
function(sf_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${SF_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                                             $<$<BOOL:${SF_WERROR}>:-Werror>)
  endif()
endfunction()

# The frame count, read from the one place the code keeps it.
file(STRINGS ${PROJECT_SOURCE_DIR}/engine/animation_state.h sf_frame_count_line
     REGEX "inline constexpr int kFrameCount = [0-9]+;")
string(REGEX REPLACE ".*= ([0-9]+).*" "\\1" SF_FRAME_COUNT "${sf_frame_count_line}")
if(NOT SF_FRAME_COUNT MATCHES "^[0-9]+$")
  message(FATAL_ERROR "cannot read kFrameCount from engine/animation_state.h")
endif()

# sf_links_alone(target): links every object of `target` into a program with only the
# libraries it declares, so that a call into a library it must not depend on (an arrow
# running back from engine/ to input/, or from input/ to window/) fails the build.
function(sf_links_alone target)
  # The native builds check the same sources; a browser link takes seconds each.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang"
     OR EMSCRIPTEN)
    return()
  endif()
  add_executable(${target}_links_alone ${PROJECT_SOURCE_DIR}/cmake/links_alone_main.cpp)
  target_link_libraries(${target}_links_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  set_target_properties(${target}_links_alone PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                         ${CMAKE_BINARY_DIR}/links_alone)
endfunction()
