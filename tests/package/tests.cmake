# Tests of the installed program, the package and the scripts users run;
# all but serve_web start their own Xvfb.
# package_install installs this build tree into a scratch prefix;
# package_deb builds the package with scripts/package in a scratch tree;
# package_checks does too, and runs Debian's checkers on it; run_script
# starts scripts/run --xvfb in a scratch copy of the sources; serve_web
# runs scripts/serve-web on a small page of its own, asked as browsers and
# hostile clients ask (it builds nothing).
add_test(NAME package_install
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
add_test(NAME package_deb
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
add_test(NAME package_checks
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/checks_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
add_test(NAME run_script
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_script_test.sh ${PROJECT_SOURCE_DIR})
add_test(NAME serve_web
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/serve_web_test.py ${PROJECT_SOURCE_DIR})
set_tests_properties(package_install package_deb package_checks run_script serve_web PROPERTIES
  LABELS package TIMEOUT 1200)
