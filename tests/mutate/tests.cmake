# scripts/mutate's own test: a fixture repository made in a scratch folder,
# a weak test that leaves faults alive and a strong one that catches them.
add_test(NAME mutate_tool
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/mutate_test.sh)
set_tests_properties(mutate_tool PROPERTIES LABELS tools TIMEOUT 900)
