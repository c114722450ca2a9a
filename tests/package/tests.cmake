# Tests of the installed program and the package. Each starts its own Xvfb.
# package_install installs this build tree into a scratch prefix;
# package_deb builds the package with scripts/package in a scratch tree;
# package_checks does too, and runs Debian's checkers on it; run_script
# starts scripts/run --xvfb in a scratch copy of the sources.
add_test(NAME package_install
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
add_test(NAME package_deb
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
add_test(NAME package_checks
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/checks_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
add_test(NAME run_script
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_script_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(package_install package_deb package_checks run_script PROPERTIES
  LABELS package TIMEOUT 1200)
