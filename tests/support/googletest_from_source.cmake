# GoogleTest built from Debian's sources for the target being built (the
# cross builds, which have no GoogleTest of their own): GTest::gtest.
set(googletest_source /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${googletest_source} (Debian: googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
