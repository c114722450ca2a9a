# Makes a desktop shader file (GLSL 3.30 core) into the web's (GLSL ES 3.00,
# for WebGL 2): the version line, and for a fragment shader the default
# precision GLSL ES asks for. Everything else is the desktop's text.
#   cmake -DSOURCE=<desktop file> -DOUTPUT=<web file> [-DFRAGMENT=ON] -P web/glsl_es.cmake

file(READ "${SOURCE}" text)
set(desktop_version "#version 330 core\n")
string(LENGTH "${desktop_version}" version_length)
string(SUBSTRING "${text}" 0 ${version_length} first_line)
if(NOT first_line STREQUAL desktop_version)
  message(FATAL_ERROR "${SOURCE} does not begin with the line ${desktop_version}")
endif()
string(SUBSTRING "${text}" ${version_length} -1 body)
set(header "#version 300 es\n")
if(FRAGMENT)
  string(APPEND header "\n// GLSL ES gives floats in a fragment shader no default precision.\n"
    "precision highp float;\n")
endif()
file(WRITE "${OUTPUT}" "${header}${body}")
