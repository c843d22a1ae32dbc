# sf_wine_harness: Windows programs under Wine, seen and driven through the X harness.
# Defined once, by whichever of the Wine tests and the Wine benchmark is configured
# first, as either may be built without the other.
include_guard(GLOBAL)
add_library(sf_wine_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/wine_harness.cpp)
sf_target_defaults(sf_wine_harness)
target_link_libraries(sf_wine_harness PUBLIC sf_xharness sf_frames)
target_compile_definitions(sf_wine_harness PRIVATE
                           SF_WINE_RUN="${PROJECT_SOURCE_DIR}/cmake/wine-run"
                           SF_WINE_PREFIX="${SF_WINDOWS_BUILD_DIR}/wineprefix")
