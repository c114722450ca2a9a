# Tests of the installed program and the package. Each starts its own Xvfb.
# package_install installs this build tree into a scratch prefix;
# package_deb builds the package with scripts/package in a scratch tree;
# package_checks does too, and runs Debian's checkers on it; run_script
# starts scripts/run --xvfb in a scratch copy of the sources; test_script
# runs scripts/test with stubs for its parts;
# install_deps_without_sudo runs scripts/install-deps as a user without root
# or sudo, and install_deps_sudo_rule, which makes a user and a sudo rule
# and so is there only when the build is configured by root (as CI's is),
# through a sudo rule for apt-get alone.
add_test(NAME package_install
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
add_test(NAME package_deb
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
add_test(NAME package_checks
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/checks_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
add_test(NAME run_script
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_script_test.sh ${PROJECT_SOURCE_DIR})
add_test(NAME test_script
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/test_script_test.sh ${PROJECT_SOURCE_DIR})
add_test(NAME install_deps_without_sudo
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_deps_test.sh ${PROJECT_SOURCE_DIR} without-sudo)
set(package_tests
  package_install package_deb package_checks run_script test_script install_deps_without_sudo)
execute_process(COMMAND id -u OUTPUT_VARIABLE configuring_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(configuring_uid STREQUAL "0")
  add_test(NAME install_deps_sudo_rule
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_deps_test.sh ${PROJECT_SOURCE_DIR} sudo-rule)
  list(APPEND package_tests install_deps_sudo_rule)
endif()
set_tests_properties(${package_tests} PROPERTIES LABELS package TIMEOUT 1200)
