# How every GoogleTest binary of the project becomes ctest entries.
include(GoogleTest)

# GoogleTest prints "[  SKIPPED ]" both for a case that skips itself and for
# every case of a suite whose SetUpTestSuite failed (a picture that could
# not be read, say). gtest_discover_tests gives every case it lists a skip
# pattern that matches that line, ctest counts a skip as passed, and a
# test's patterns can only be added to, never taken back. No case may skip
# here: ctest reads the script below before the listings, and it swaps that
# skip pattern for a failure pattern of the same line as the properties are
# set. Every other argument is handed on as it came, empty ones included.
# (The Wine tests' build reads it in two folders.)
set(quillan_no_skips_script ${CMAKE_CURRENT_BINARY_DIR}/quillan_no_skips.cmake)
file(WRITE ${quillan_no_skips_script} [=[
# Once, though more than one folder's tests read it.
get_property(defined GLOBAL PROPERTY quillan_no_skips_defined)
if(defined)
  return()
endif()
set_property(GLOBAL PROPERTY quillan_no_skips_defined TRUE)
function(set_tests_properties)
  set(call "_set_tests_properties(")
  set(value_of_skip FALSE)
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    if(value_of_skip)
      set(value_of_skip FALSE)
    elseif("${ARGV${i}}" STREQUAL "SKIP_REGULAR_EXPRESSION")
      set(value_of_skip TRUE)
      string(APPEND call " FAIL_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
    else()
      string(APPEND call " [==[${ARGV${i}}]==]")
    endif()
  endforeach()
  cmake_language(EVAL CODE "${call})")
endfunction()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${quillan_no_skips_script})
