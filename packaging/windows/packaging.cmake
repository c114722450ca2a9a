# The Windows zip: one folder holding quillan.exe, Shaders/, the README, the
# program's license and the license texts of what it links in
# (QUILLAN_WINDOWS_NOTICES, which scripts/build-windows writes). Explorer starts a program in its own
# folder, so a double-clicked quillan.exe finds Shaders/ beside it.
set(QUILLAN_WINDOWS_NOTICES "" CACHE FILEPATH
  "License texts of the libraries linked into quillan.exe, packed as THIRD-PARTY-NOTICES.txt")

install(TARGETS quillan RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Shaders DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
if(QUILLAN_WINDOWS_NOTICES)
  install(FILES ${QUILLAN_WINDOWS_NOTICES} DESTINATION . RENAME THIRD-PARTY-NOTICES.txt)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quillan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quillan-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
