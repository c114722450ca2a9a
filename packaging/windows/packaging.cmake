# The Windows zip of the two programs (CMakeLists.txt makes them): both
# carry the resources of packaging/windows/quillan.rc.in.
enable_language(RC)

# The copyright line of the license, as the file's properties show it.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QUILLAN_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(QUILLAN_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/quillan.ico)  # packaging/windows/make-icon
# The manifest carries the project's version.
set(QUILLAN_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/quillan.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/quillan.manifest.in ${QUILLAN_MANIFEST} @ONLY)
foreach(program quillan quillan-console)
  set(QUILLAN_EXE_NAME ${program})
  if(program STREQUAL "quillan")
    set(QUILLAN_FILE_DESCRIPTION "Quillan")
  else()
    set(QUILLAN_FILE_DESCRIPTION "Quillan, with its console lines in the terminal")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/quillan.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc)
  # windres sees no file the .rc names: a changed icon or manifest
  # rebuilds it all the same.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${program}.rc PROPERTIES
    OBJECT_DEPENDS "${QUILLAN_ICON};${QUILLAN_MANIFEST}")
endforeach()

# The Windows zip: one folder holding both programs, Shaders/, a README.txt
# for Windows users, the program's license and the license texts of what it
# links in (QUILLAN_WINDOWS_NOTICES, which scripts/build-windows writes).
# Explorer starts a program in its own folder, so a double-clicked
# quillan.exe finds Shaders/ beside it.
set(QUILLAN_WINDOWS_NOTICES "" CACHE FILEPATH
  "License texts of the libraries linked into both programs, packed as THIRD-PARTY-NOTICES.txt")

# The texts a Windows user reads, with Windows' CRLF line ends.
function(quillan_windows_text source name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/windows-texts/${name} "${text}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/windows-texts/${name} DESTINATION .)
endfunction()
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
  ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY)
quillan_windows_text(${CMAKE_CURRENT_BINARY_DIR}/README.txt README.txt)
quillan_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
if(QUILLAN_WINDOWS_NOTICES)
  quillan_windows_text(${QUILLAN_WINDOWS_NOTICES} THIRD-PARTY-NOTICES.txt)
endif()

install(TARGETS quillan quillan-console RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Shaders DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quillan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quillan-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
