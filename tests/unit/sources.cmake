# The pure-logic tests, shared by the native build (tests/CMakeLists.txt),
# the Windows one (tests/windows/CMakeLists.txt) and the web's
# (tests/web/unit/CMakeLists.txt): unit_tests and frame_allocation_tests are
# built from these. What differs by platform has tests of its own: the
# desktop's and Windows' sleep for a time, the web's waits for refreshes;
# the loader's entry points are GLEW's there and WebGL's here; each has its
# shader dialect.
if(EMSCRIPTEN)
  set(quillan_platform_tests unit/shader_dialect_web_test.cpp unit/sleep_web_test.cpp)
else()
  set(quillan_platform_tests unit/loader_glew_test.cpp unit/shader_dialect_desktop_test.cpp
    unit/sleep_test.cpp)
endif()
set(quillan_unit_test_sources
  unit/camera_test.cpp
  unit/figure_test.cpp
  unit/gait_test.cpp
  unit/glfw_platform_test.cpp
  unit/keyboard_test.cpp
  unit/loader_test.cpp
  unit/mesh_test.cpp
  unit/pacing_test.cpp
  unit/refresh_pacing_test.cpp
  unit/ring_test.cpp
  unit/scene_test.cpp
  unit/shader_source_test.cpp
  ${quillan_platform_tests}
  unit/stress_test.cpp
  support/allocation_counter.cpp
  support/draw_recorder.cpp
)
set(quillan_frame_allocation_test_sources
  unit/frame_allocation_test.cpp
  support/allocation_counter.cpp
)
list(TRANSFORM quillan_unit_test_sources PREPEND ${PROJECT_SOURCE_DIR}/tests/)
list(TRANSFORM quillan_frame_allocation_test_sources PREPEND ${PROJECT_SOURCE_DIR}/tests/)
