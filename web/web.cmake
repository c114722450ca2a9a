# The WebAssembly build for a browser page on WebGL 2 (emcmake cmake).
#
# Emscripten brings its own GLFW 3 (JavaScript, on the page's canvas), a
# GL/glew.h stand-in and OpenGL ES 3.0 over WebGL 2; they stand in for the
# desktop's targets under the same names. GLM is Debian's, header-only: a
# folder holding just a link to it, since /usr/include on the include path
# would hide emscripten's own C library headers.

set(QUILLAN_GLM_INCLUDE "/usr/include/glm" CACHE PATH "The glm header folder to build with")
set(glm_folder ${PROJECT_BINARY_DIR}/glm-include)
file(MAKE_DIRECTORY ${glm_folder})
file(CREATE_LINK ${QUILLAN_GLM_INCLUDE} ${glm_folder}/glm SYMBOLIC)

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${glm_folder})
add_library(GLEW::GLEW INTERFACE IMPORTED)
add_library(glfw INTERFACE IMPORTED)
target_link_options(glfw INTERFACE -sUSE_GLFW=3)
add_library(OpenGL::GL INTERFACE IMPORTED)
target_link_options(OpenGL::GL INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# Where the page goes: index.html and what it loads, nothing else.
set(QUILLAN_WEB_PAGE_DIR ${PROJECT_BINARY_DIR}/page CACHE PATH "Folder for the web page")

# The web's shaders, made from the desktop's at build time (glsl_es.cmake),
# so that each shader has one text.
set(web_shader_dir ${PROJECT_BINARY_DIR}/web-shaders)
set(web_shaders)
foreach(file VertexShader.vertexshader FragmentShader.fragmentshader)
  set(fragment OFF)
  if(file MATCHES "^Fragment")
    set(fragment ON)
  endif()
  add_custom_command(OUTPUT ${web_shader_dir}/${file}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/Shaders/${file}
      -DOUTPUT=${web_shader_dir}/${file} -DFRAGMENT=${fragment}
      -P ${PROJECT_SOURCE_DIR}/web/glsl_es.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/Shaders/${file} ${PROJECT_SOURCE_DIR}/web/glsl_es.cmake
    COMMENT "Making the web's ${file}")
  list(APPEND web_shaders ${web_shader_dir}/${file})
endforeach()
add_custom_target(web_shaders DEPENDS ${web_shaders})

# Makes the program target into the page.
function(quillan_web_page target)
  set(web ${PROJECT_SOURCE_DIR}/web)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME index SUFFIX .html
    RUNTIME_OUTPUT_DIRECTORY ${QUILLAN_WEB_PAGE_DIR})
  target_link_options(${target} PRIVATE
    # exit() after shutdown ends the run and tells the page (Module.onExit).
    -sEXIT_RUNTIME=1
    # The page makes the WebGL 2 context itself: opaque like a desktop
    # window, and a plain message instead of a blank canvas without it.
    -sGL_PREINITIALIZED_CONTEXT=1
    -sENVIRONMENT=web
    # Debian's emcc lacks the HTML minifier it would call.
    -sMINIFY_HTML=0
    --shell-file ${web}/shell.html
    # The web's shaders, read as Shaders/... like the desktop's.
    --preload-file ${web_shader_dir}@Shaders)
  add_dependencies(${target} web_shaders)
  # The page's icon, served beside it.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
      ${PROJECT_SOURCE_DIR}/packaging/quillan.svg ${QUILLAN_WEB_PAGE_DIR}/quillan.svg)
  # The same page from any folder: no build path, nothing random.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${QUILLAN_WEB_PAGE_DIR} -DPAGE_SCRIPT=${web}/page.js
      -P ${web}/settle_page.cmake)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/shell.html ${web}/page.js
    ${web_shaders} ${web}/settle_page.cmake)
endfunction()
