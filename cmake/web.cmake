# The browser build: the same game compiled to WebAssembly, drawn with WebGL2, with the backends
# in platform/web/ on what Emscripten has built in (html5.h, WebGL2, Web Audio, localStorage),
# stb_truetype and stb_image for text and pictures. Configure with
#   emcmake cmake -S . -B build-web -G Ninja -DQF_WEB=ON -DCMAKE_BUILD_TYPE=Release
# It emits quiverfall.js, .wasm and .data next to our own page (web/), never Emscripten's HTML.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "QF_WEB needs Emscripten's toolchain: configure with emcmake cmake ...")
endif()

# Header-only libraries from Debian, each through a folder of its own: the whole of /usr/include
# would bring the desktop's C library headers in over Emscripten's.
set(QF_WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${QF_WEB_HEADERS})
foreach(lib glm nlohmann stb)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing (bash scripts/setup.sh --web installs it)")
  endif()
  if(NOT EXISTS ${QF_WEB_HEADERS}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${QF_WEB_HEADERS}/${lib} SYMBOLIC)
  endif()
endforeach()
set(QF_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
if(NOT EXISTS ${QF_WEB_FONT})
  message(FATAL_ERROR "${QF_WEB_FONT} is missing (Debian fonts-dejavu-core)")
endif()

file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp)
# The desktop's backends: SDL, SQLite, fontconfig, SDL_ttf and SDL_image.
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX ".*/platform/sdl/.*")
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX
  ".*/platform/(prefs/sqlite_store|render/gl/image_file|render/gl/sdl_ttf_font_face)\\.cpp$")
# curl and giflib are desktop backends: the browser fetches with fetch() and decodes with stb.
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX
  ".*/platform/(net/curl_http_client|gif/giflib_decoder)\\.cpp$")
# Signals and backtraces are the desktop's; the page catches the wasm's errors itself.
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX ".*/platform/core/crash_report\\.cpp$")
add_library(qf_platform STATIC ${PLATFORM_SOURCES})
qf_layer_includes(qf_platform platform)
target_include_directories(qf_platform SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/platform/web/compat
  ${QF_WEB_HEADERS})
target_compile_definitions(qf_platform PUBLIC GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL
  QF_SOURCE_DIR="/")
qf_add_build_info(qf_platform)
# Its clang warns that the experimental coroutine names will go; the shim above is for them.
target_compile_options(qf_platform PUBLIC -Wno-deprecated-experimental-coroutine)

qf_layer(qf_data data qf_platform)
qf_layer(qf_services services qf_data)
qf_layer(qf_level level qf_data)
qf_layer(qf_run run qf_level qf_services)
qf_layer(qf_screens screens qf_run)
qf_layer(qf_app app qf_screens)
qf_use_build_commit(qf_app)
# The desktop program's window loop stays out; the page has its own in app/web_main.cpp.
get_target_property(app_sources qf_app SOURCES)
# The desktop window loop and its endurance probe (/proc, glibc's mallinfo2).
list(FILTER app_sources EXCLUDE REGEX ".*/app/(app|process_usage)\\.cpp$")
set_target_properties(qf_app PROPERTIES SOURCES "${app_sources}")

# The first download carries what the start screen and the first map need; the other maps, the
# music and the skin pictures stay plain files beside the page, fetched after the first frame
# (scripts/web_content.mjs says which). The font is cut down to the characters the game shows.
set(QF_WEB_PACKAGE ${CMAKE_BINARY_DIR}/web-package)
file(GLOB_RECURSE QF_CONTENT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
find_program(QF_NODE NAMES node nodejs REQUIRED)
# Debian's python3 has Debian's fontTools (python3-fonttools); another python on the PATH may not.
find_program(QF_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_custom_command(
  OUTPUT ${QF_WEB_PACKAGE}/late_files.json ${QF_WEB_PACKAGE}/fonts/DejaVuSans-Bold.ttf
  COMMAND ${QF_NODE} ${CMAKE_SOURCE_DIR}/scripts/web_content.mjs ${CMAKE_SOURCE_DIR}/content
          ${QF_WEB_PACKAGE} ${CMAKE_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QF_WEB_PACKAGE}/fonts
  COMMAND ${QF_SYSTEM_PYTHON} -m fontTools.subset ${QF_WEB_FONT}
          --text-file=${QF_WEB_PACKAGE}/font_text.txt --no-hinting --drop-tables+=FFTM
          --output-file=${QF_WEB_PACKAGE}/fonts/DejaVuSans-Bold.ttf
  COMMAND ${CMAKE_COMMAND} -E remove ${QF_WEB_PACKAGE}/font_text.txt
  DEPENDS ${QF_CONTENT_FILES} ${CMAKE_SOURCE_DIR}/scripts/web_content.mjs ${QF_WEB_FONT}
  COMMENT "Splitting the content into the first download and the rest")
add_custom_target(web_content DEPENDS ${QF_WEB_PACKAGE}/late_files.json)

add_executable(quiverfall app/web_main.cpp)
target_link_libraries(quiverfall PRIVATE qf_app)
add_dependencies(quiverfall web_content)
set_target_properties(quiverfall PROPERTIES SUFFIX ".js")
target_link_options(quiverfall PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=['callMain']
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/platform/web/page_runtime.js"
  "SHELL:--preload-file ${QF_WEB_PACKAGE}@/")
set_property(TARGET quiverfall APPEND PROPERTY LINK_DEPENDS ${QF_WEB_PACKAGE}/late_files.json
  ${CMAKE_SOURCE_DIR}/platform/web/page_runtime.js)

# The page, its manifest and service worker go next to the program, and every large file gets
# its gzip and brotli copies.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
add_custom_command(TARGET quiverfall POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_FILES} $<TARGET_FILE_DIR:quiverfall>
  COMMAND ${QF_NODE} ${CMAKE_SOURCE_DIR}/scripts/web_compress.mjs $<TARGET_FILE_DIR:quiverfall>
  COMMENT "Copying the page, compressing the site")
