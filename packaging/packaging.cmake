# Installation and the Debian package.
#
# Quillan reads Shaders/ from its working directory, so the executable and
# its shaders live together in a folder of their own, <prefix>/lib/quillan
# (the usual home of a program's private, architecture-dependent files), and
# <prefix>/bin/quillan is a small launcher that changes into that folder and
# starts the program. The launcher finds the folder relative to where it
# really is, so an installed tree can be moved as a whole.

include(GNUInstallDirs)

set(QUILLAN_INSTALL_PKGDIR "lib/quillan" CACHE STRING
  "Folder, relative to the prefix, for the executable and its Shaders/")
set(QUILLAN_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/quillan" CACHE STRING
  "Folder, relative to the prefix, for the copyright file and the changelog")
foreach(dir IN ITEMS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATAROOTDIR CMAKE_INSTALL_MANDIR
                    QUILLAN_INSTALL_PKGDIR QUILLAN_INSTALL_DOCDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix, not ${${dir}}")
  endif()
endforeach()

# The launcher's way from its own folder to the program's.
file(RELATIVE_PATH QUILLAN_BIN_TO_PKGDIR
  "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${QUILLAN_INSTALL_PKGDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/quillan.in
  ${PROJECT_BINARY_DIR}/packaging/quillan @ONLY)

install(TARGETS quillan RUNTIME DESTINATION ${QUILLAN_INSTALL_PKGDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Shaders DESTINATION ${QUILLAN_INSTALL_PKGDIR})
install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/quillan DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quillan.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quillan.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
# The metainfo names its developer as the AppStream found reads it: 1.0
# calls <developer_name> deprecated, 0.16 (Debian 12) does not know
# <developer>. Without appstreamcli, the 1.0 form.
find_program(APPSTREAMCLI_PROGRAM appstreamcli)
set(appstream_version 1.0)
if(APPSTREAMCLI_PROGRAM)
  execute_process(COMMAND ${APPSTREAMCLI_PROGRAM} --version OUTPUT_VARIABLE appstream_says)
  string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" appstream_version "${appstream_says}")
endif()
set(developer "The Quillan developers")
if(appstream_version VERSION_LESS 1.0)
  set(QUILLAN_METAINFO_DEVELOPER "<developer_name>${developer}</developer_name>")
else()
  set(QUILLAN_METAINFO_DEVELOPER "<developer id=\"org.quillan\"><name>${developer}</name></developer>")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/org.quillan.quillan.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/packaging/org.quillan.quillan.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/org.quillan.quillan.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# The manual page and the changelog go in compressed the way Debian wants
# them: at gzip's best, without the file's name and time, so that the same
# sources always give the same bytes. The copyright file names the license.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(pair IN ITEMS "packaging/quillan.6=quillan.6" "CHANGELOG=changelog")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  set(copy ${PROJECT_BINARY_DIR}/packaging/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
    COMMAND ${GZIP_PROGRAM} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND compressed ${copy}.gz)
endforeach()
add_custom_target(quillan_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${PROJECT_BINARY_DIR}/packaging/quillan.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
  DESTINATION ${QUILLAN_INSTALL_DOCDIR})

# The Debian package: scripts/package builds it. The runtime dependencies
# come from dpkg-shlibdeps, from the libraries the executable really links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillan developers")
set(CPACK_PACKAGE_CONTACT "The Quillan developers <quillan-devel@lists.quillan.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "field of walking wire figures")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillan is a small OpenGL desktop animation: one window shows a field of\n\
articulated wire figures that stride away from the origin, swinging their\n\
arms and legs. C selects the next walker, V switches the camera mode, Q or\n\
Esc quits.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian's own tools strip: the symbols, and the compilers'
# .comment and .note sections that plain strip leaves.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_sections.cmake)
set(CPACK_QUILLAN_STRIP ${CMAKE_STRIP})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GLFW 3.4 draws a native Wayland window's title bar through a libdecor
# plugin, which nothing brings along when recommends are left out.
if(glfw3_VERSION VERSION_GREATER_EQUAL 3.4)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
endif()
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
