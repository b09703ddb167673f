# web.cmake -- the browser build (emcmake cmake): the program as a static web folder, site/ in the
# build directory, holding only what the page needs (index.html, page.js, controls.js, page.css,
# aerovant.js, aerovant.wasm, aerovant.data with the hangar's airplanes), and the replay tool as a
# Node program (aerovant-replay.js) in the build directory itself.
set(AEROVANT_SITE_DIR ${CMAKE_BINARY_DIR}/site)

# The program suspends in its blocking calls (a page shown, a key awaited) and the browser runs on.
set(AEROVANT_WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)
set(AEROVANT_WEB_PURE ${AEROVANT_WEB_DIR}/webpacing.cpp ${AEROVANT_WEB_DIR}/webkeymap.cpp ${AEROVANT_WEB_DIR}/webgamepad.cpp)
add_executable(aerovant ${CMAKE_SOURCE_DIR}/src/shell/webmain.cpp ${AEROVANT_WEB_PURE}
  ${AEROVANT_WEB_DIR}/webdevice.cpp ${AEROVANT_WEB_DIR}/webjoystick.cpp)
target_include_directories(aerovant PRIVATE src)
target_link_libraries(aerovant PRIVATE aerovant_core)
target_link_options(aerovant PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384
  -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=16MB
  -sEXPORTED_RUNTIME_METHODS=[FS]
  --preload-file ${CMAKE_SOURCE_DIR}/planes@/planes)
set_target_properties(aerovant PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${AEROVANT_SITE_DIR})

# The page: the hangar's airplanes listed for the picker.
file(GLOB AEROVANT_PLANE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/planes/*.txt)
set(AEROVANT_PLANE_OPTIONS "")
foreach(plane ${AEROVANT_PLANE_FILES})
  get_filename_component(name ${plane} NAME_WE)
  string(APPEND AEROVANT_PLANE_OPTIONS "<option value=\"${name}\">${name}</option>")
endforeach()
configure_file(${AEROVANT_WEB_DIR}/index.html ${AEROVANT_SITE_DIR}/index.html @ONLY)
configure_file(${AEROVANT_WEB_DIR}/page.js ${AEROVANT_SITE_DIR}/page.js COPYONLY)
configure_file(${AEROVANT_WEB_DIR}/controls.js ${AEROVANT_SITE_DIR}/controls.js COPYONLY)
configure_file(${AEROVANT_WEB_DIR}/page.css ${AEROVANT_SITE_DIR}/page.css COPYONLY)

# The replay tool under Node: files through Node's own file system, relative to the working directory.
target_link_options(aerovant-replay PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
set_target_properties(aerovant-replay PROPERTIES SUFFIX ".js")

# The CPU benchmark's floor page (bench/web/cpu.mjs): the same canvas repainted with a still picture.
# Outside the site: served by the benchmark only.
configure_file(${CMAKE_SOURCE_DIR}/bench/web/floor.html ${CMAKE_BINARY_DIR}/bench/floor.html COPYONLY)
configure_file(${AEROVANT_WEB_DIR}/page.css ${CMAKE_BINARY_DIR}/bench/page.css COPYONLY)
