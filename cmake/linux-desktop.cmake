# linux-desktop.cmake -- what the desktop program installs on Linux beside itself: the icons at every
# size, drawn at build time by the program's own rasterizer from the title's airplane; the desktop
# entry; the AppStream metainfo (its id is chosen once, in docs/packaging.md); the gzipped manual page.

# The desktop icon, one drawing per size (aerovant-icon, CMakeLists.txt): hicolor's sizes, 16 to 512.
set(AEROVANT_ICON_SIZES 16 32 48 64 128 256 512)
set(AEROVANT_ICONS "")
foreach(size IN LISTS AEROVANT_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/aerovant.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND aerovant-icon ${icon} ${size}
    DEPENDS aerovant-icon
    COMMENT "Drawing the ${size} x ${size} icon")
  list(APPEND AEROVANT_ICONS ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
# The 256 x 256 one also at the top of the build folder, where the tests and the docs look.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/aerovant.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/icons/256x256/aerovant.png ${CMAKE_BINARY_DIR}/aerovant.png
  DEPENDS ${CMAKE_BINARY_DIR}/icons/256x256/aerovant.png)
add_custom_target(aerovant_icon ALL DEPENDS ${AEROVANT_ICONS} ${CMAKE_BINARY_DIR}/aerovant.png)

install(FILES docs/aerovant.desktop DESTINATION share/applications)

set(AEROVANT_APPSTREAM_ID io.github.aerovant.aerovant)
configure_file(docs/${AEROVANT_APPSTREAM_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${AEROVANT_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${AEROVANT_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
