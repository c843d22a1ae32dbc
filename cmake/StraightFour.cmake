# Settings every target of ours shares: language level and warnings are set per target.
function(sf_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${SF_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                             $<$<BOOL:${SF_WERROR}>:-Werror>)
  endif()
endfunction()

# sf_add_hardening_flags(): what Debian builds its packages with to make memory faults
# harder to exploit (the stack protector, _FORTIFY_SOURCE's checked string and stdio
# calls, relocations read-only and bound at start-up), taken from dpkg-buildflags so
# that they follow the system's compiler and policy. Only those, in every build, the
# package's included: the optimisation and debug flags stay the build type's, so that
# the tests run the code the package ships, and the reproducibility flags (source paths
# rewritten in the debug information) would only mislead a debugger; the package is
# stripped of that information anyway. _FORTIFY_SOURCE needs an optimised build, so a
# Debug build goes without it. The sanitizer builds do without all of it (they check
# memory themselves), and so do the Windows builds.
function(sf_add_hardening_flags)
  find_program(SF_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT SF_DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
    return()
  endif()
  set(hardening "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
              ${SF_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-(O[0-9a-z]*|g[0-9a-z]*)$")
        continue()  # the build type's to choose
      endif()
      list(APPEND hardening ${flag})
      if(kind STREQUAL "LDFLAGS")
        add_link_options(${flag})
      elseif(flag MATCHES "_FORTIFY_SOURCE")
        add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
      else()
        add_compile_options(${flag})
      endif()
    endforeach()
  endforeach()
  # Newer dpkg releases also protect against stack clashes and, on x86, add control-flow
  # protection (CET); an older one (Debian 12's) does not, so they are added here where
  # the compiler takes them. The program is only marked for CET where the C library's
  # start-up files are too, which Debian 12's are not.
  include(CheckCXXCompilerFlag)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "SF_HAS${flag}" supported)
    if(NOT flag IN_LIST hardening)
      check_cxx_compiler_flag(${flag} ${supported})
      if(${supported})
        list(APPEND hardening ${flag})
        add_compile_options(${flag})
      endif()
    endif()
  endforeach()
  list(JOIN hardening " " hardening)
  message(STATUS "Hardening flags: ${hardening}")
endfunction()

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
