# web.cmake -- the browser build (emcmake cmake): the program as a static web folder, site/ in the
# build directory, holding only what the page needs (index.html, page.js, controls.js, page.css,
# aerovant.js, aerovant.wasm, aerovant.data with the hangar's airplanes, the web app manifest, the icon
# and the service worker sw.js), and the replay tool as a Node program (aerovant-replay.js) in the build
# directory itself.
set(AEROVANT_SITE_DIR ${CMAKE_BINARY_DIR}/site)

# The program suspends in its blocking calls (a page shown, a key awaited) and the browser runs on.
set(AEROVANT_WEB_DIR ${CMAKE_SOURCE_DIR}/src/backends/web)
set(AEROVANT_WEB_PURE ${AEROVANT_WEB_DIR}/webpacing.cpp ${AEROVANT_WEB_DIR}/webkeymap.cpp ${AEROVANT_WEB_DIR}/webgamepad.cpp)
# Indirect calls are ignored for asyncify (nothing called through a pointer waits: see webwatch.cpp).
add_executable(aerovant ${CMAKE_SOURCE_DIR}/src/shell/webmain.cpp ${CMAKE_SOURCE_DIR}/src/shell/session.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/play.cpp ${AEROVANT_WEB_PURE}
  ${AEROVANT_WEB_DIR}/webdevice.cpp ${AEROVANT_WEB_DIR}/webjoystick.cpp ${AEROVANT_WEB_DIR}/webwatch.cpp)
target_include_directories(aerovant PRIVATE src)
target_link_libraries(aerovant PRIVATE aerovant_recorder aerovant_core)
target_link_options(aerovant PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384 -sASYNCIFY_IGNORE_INDIRECT -sMALLOC=emmalloc
  # The memory grows for a large recording (any the desktop plays: its keys and joystick lines are
  # bounded in shell/recorder.h, the page takes at most that much).
  -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=16MB -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_RUNTIME_METHODS=[FS,addRunDependency,removeRunDependency]
  --preload-file ${CMAKE_SOURCE_DIR}/planes@/planes)
set_target_properties(aerovant PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${AEROVANT_SITE_DIR})

# The page: the hangar's airplanes listed for the picker.
file(GLOB AEROVANT_PLANE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/planes/*.txt)
set(AEROVANT_PLANE_OPTIONS "")
foreach(plane ${AEROVANT_PLANE_FILES})
  get_filename_component(name ${plane} NAME_WE)
  string(APPEND AEROVANT_PLANE_OPTIONS "<option value=\"${name}\">${name}</option>")
endforeach()
set(AEROVANT_VERSION ${PROJECT_VERSION})   # the footer's
configure_file(${AEROVANT_WEB_DIR}/index.html ${AEROVANT_SITE_DIR}/index.html @ONLY)
configure_file(${AEROVANT_WEB_DIR}/page.js ${AEROVANT_SITE_DIR}/page.js COPYONLY)
configure_file(${AEROVANT_WEB_DIR}/controls.js ${AEROVANT_SITE_DIR}/controls.js COPYONLY)
configure_file(${AEROVANT_WEB_DIR}/page.css ${AEROVANT_SITE_DIR}/page.css COPYONLY)
configure_file(${AEROVANT_WEB_DIR}/manifest.webmanifest ${AEROVANT_SITE_DIR}/manifest.webmanifest COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${AEROVANT_SITE_DIR}/LICENSE.txt COPYONLY)
# The manifest's screenshots (not kept offline: only an install dialog shows them).
configure_file(${CMAKE_SOURCE_DIR}/docs/web.png ${AEROVANT_SITE_DIR}/screenshots/web.png COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/docs/web-phone-portrait.png ${AEROVANT_SITE_DIR}/screenshots/web-phone-portrait.png COPYONLY)

# The icon: the desktop's, drawn by the program's own rasterizer, here under Node.
find_program(AEROVANT_NODE NAMES node nodejs REQUIRED)
add_executable(aerovant-icon ${CMAKE_SOURCE_DIR}/tools/icon/makeicon.cpp)
target_link_libraries(aerovant-icon PRIVATE aerovant_headless aerovant_core)
target_link_options(aerovant-icon PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
set_target_properties(aerovant-icon PROPERTIES SUFFIX ".js")
# Each drawn at its size (192 and 512, and the maskable one on an opaque ground), then compressed by
# Node's zlib: this build's picture writer stores its PNGs uncompressed.
set(AEROVANT_WEB_ICONS "")
foreach(icon aerovant:192 aerovant-512:512 aerovant-maskable:512:--maskable)
  string(REPLACE ":" ";" icon ${icon})
  list(GET icon 0 name)
  list(GET icon 1 size)
  list(LENGTH icon fields)
  if(fields EQUAL 3)
    list(GET icon 2 mode)
  else()
    set(mode "")
  endif()
  add_custom_command(OUTPUT ${AEROVANT_SITE_DIR}/${name}.png
    COMMAND ${AEROVANT_NODE} $<TARGET_FILE:aerovant-icon> ${mode} ${CMAKE_BINARY_DIR}/${name}-stored.png ${size}
    COMMAND ${AEROVANT_NODE} ${AEROVANT_WEB_DIR}/pngdeflate.mjs ${CMAKE_BINARY_DIR}/${name}-stored.png ${AEROVANT_SITE_DIR}/${name}.png
    DEPENDS aerovant-icon ${AEROVANT_WEB_DIR}/pngdeflate.mjs
    COMMENT "Drawing the ${size} px icon ${name}.png")
  list(APPEND AEROVANT_WEB_ICONS ${AEROVANT_SITE_DIR}/${name}.png)
endforeach()

# The service worker, its cache named after the files it keeps: rewritten whenever one changes.
set(AEROVANT_PAGE_FILES ${AEROVANT_SITE_DIR}/index.html ${AEROVANT_SITE_DIR}/page.js
  ${AEROVANT_SITE_DIR}/controls.js ${AEROVANT_SITE_DIR}/page.css
  ${AEROVANT_SITE_DIR}/manifest.webmanifest ${AEROVANT_WEB_ICONS} ${AEROVANT_SITE_DIR}/LICENSE.txt)
add_custom_command(OUTPUT ${AEROVANT_SITE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${AEROVANT_SITE_DIR} -DTEMPLATE=${AEROVANT_WEB_DIR}/sw.js
    -P ${AEROVANT_WEB_DIR}/cacheversion.cmake
  DEPENDS aerovant ${AEROVANT_PAGE_FILES} ${AEROVANT_WEB_DIR}/sw.js ${AEROVANT_WEB_DIR}/cacheversion.cmake
  COMMENT "Naming the service worker's cache")
add_custom_target(aerovant_page ALL DEPENDS ${AEROVANT_SITE_DIR}/sw.js)

# The replay tool under Node: files through Node's own file system, relative to the working directory.
target_link_options(aerovant-replay PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
set_target_properties(aerovant-replay PROPERTIES SUFFIX ".js")

# The CPU benchmark's floor page (bench/web/cpu.mjs): the same canvas repainted with a still picture.
# Outside the site: served by the benchmark only.
configure_file(${CMAKE_SOURCE_DIR}/bench/web/floor.html ${CMAKE_BINARY_DIR}/bench/floor.html COPYONLY)
configure_file(${AEROVANT_WEB_DIR}/page.css ${CMAKE_BINARY_DIR}/bench/page.css COPYONLY)
