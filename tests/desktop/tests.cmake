# The program on other Linux desktops: as a native Wayland client on
# weston, under other keyboard layouts, under a real window
# manager. Each test starts its own Xvfb or weston and stops it by its
# process id.

# GLFW 3.3's Wayland build is a package of its own, unpacked for the
# Wayland test; GLFW 3.4 has Wayland built in.
if(glfw3_VERSION VERSION_LESS 3.4)
  set(wayland_glfw_dir ${PROJECT_BINARY_DIR}/wayland-glfw)
  add_test(NAME wayland_glfw_library
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fetch_wayland_glfw.sh ${wayland_glfw_dir})
  set_tests_properties(wayland_glfw_library PROPERTIES
    FIXTURES_SETUP wayland_glfw LABELS desktop TIMEOUT 1200 RESOURCE_LOCK wayland_glfw_download)
  set(wayland_glfw_fixture FIXTURES_REQUIRED wayland_glfw)
else()
  set(wayland_glfw_dir "")
  set(wayland_glfw_fixture)
endif()

# A binary of cases that run the real program on another desktop, listed
# under "desktop." with the label desktop, each case with TIMEOUT 900 (the
# traced runs with many frames and pictures take minutes on a loaded 2-core
# machine; every wait inside has a bound of its own) and the PROPERTIES
# given.
function(quillan_desktop_tests target source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEFINITIONS;PROPERTIES")
  add_executable(${target} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source})
  target_link_libraries(${target} PRIVATE test_display GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    QUILLAN_BINARY="$<TARGET_FILE:quillan>"
    QUILLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ${arg_DEFINITIONS})
  add_dependencies(${target} quillan)
  gtest_discover_tests(${target} NO_PRETTY_VALUES TEST_PREFIX "desktop."
    PROPERTIES TIMEOUT 900 LABELS desktop ${arg_PROPERTIES})
endfunction()

quillan_desktop_tests(wayland_tests wayland_test.cpp
  DEFINITIONS WAYLAND_GLFW_DIR="${wayland_glfw_dir}"
  PROPERTIES ${wayland_glfw_fixture})
quillan_desktop_tests(layout_tests layout_test.cpp)
quillan_desktop_tests(window_manager_tests window_manager_test.cpp)
