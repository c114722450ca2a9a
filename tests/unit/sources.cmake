# The pure-logic tests, shared by the native build (tests/CMakeLists.txt)
# and the Windows one (tests/windows/CMakeLists.txt): unit_tests and
# frame_allocation_tests are built from these.
set(quillan_unit_test_sources
  unit/camera_test.cpp
  unit/figure_test.cpp
  unit/gait_test.cpp
  unit/glfw_platform_test.cpp
  unit/keyboard_test.cpp
  unit/loader_test.cpp
  unit/mesh_test.cpp
  unit/pacing_test.cpp
  unit/ring_test.cpp
  unit/shader_source_test.cpp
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
