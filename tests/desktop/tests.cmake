# The program on other Linux desktops: as a native Wayland client on a
# headless weston, under other keyboard layouts, under a real window
# manager. Each test starts its own Xvfb or weston and stops it by its
# process id.
include(GoogleTest)

add_library(desktop_support STATIC ${CMAKE_CURRENT_LIST_DIR}/desktop.cpp)
target_link_libraries(desktop_support PUBLIC test_display)

set(wayland_glfw_dir ${PROJECT_BINARY_DIR}/wayland-glfw)
add_test(NAME wayland_glfw_library
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fetch_wayland_glfw.sh ${wayland_glfw_dir})
set_tests_properties(wayland_glfw_library PROPERTIES
  FIXTURES_SETUP wayland_glfw TIMEOUT 1200 RESOURCE_LOCK wayland_glfw_download)

add_executable(wayland_tests ${CMAKE_CURRENT_LIST_DIR}/wayland_test.cpp)
target_link_libraries(wayland_tests PRIVATE desktop_support GTest::gtest_main)
target_compile_definitions(wayland_tests PRIVATE
  QUILLAN_BINARY="$<TARGET_FILE:quillan>"
  QUILLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  WAYLAND_GLFW_DIR="${wayland_glfw_dir}")
add_dependencies(wayland_tests quillan)
gtest_discover_tests(wayland_tests NO_PRETTY_VALUES TEST_PREFIX "desktop."
  PROPERTIES FIXTURES_REQUIRED wayland_glfw TIMEOUT 300)

add_executable(layout_tests ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp)
target_link_libraries(layout_tests PRIVATE desktop_support GTest::gtest_main)
target_compile_definitions(layout_tests PRIVATE
  QUILLAN_BINARY="$<TARGET_FILE:quillan>"
  QUILLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(layout_tests quillan)
gtest_discover_tests(layout_tests NO_PRETTY_VALUES TEST_PREFIX "desktop." PROPERTIES TIMEOUT 300)

add_executable(window_manager_tests ${CMAKE_CURRENT_LIST_DIR}/window_manager_test.cpp)
target_link_libraries(window_manager_tests PRIVATE desktop_support GTest::gtest_main)
target_compile_definitions(window_manager_tests PRIVATE
  QUILLAN_BINARY="$<TARGET_FILE:quillan>"
  QUILLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(window_manager_tests quillan)
gtest_discover_tests(window_manager_tests NO_PRETTY_VALUES TEST_PREFIX "desktop." PROPERTIES TIMEOUT 300)
