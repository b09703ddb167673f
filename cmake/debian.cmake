# debian.cmake -- the Debian package (cpack -G DEB), laid out as Debian's policy has a game: the programs
# in /usr/games, the hangar in /usr/share/games/aerovant/planes (AEROVANT_DEBIAN_LAYOUT), the copyright
# file and the changelog in /usr/share/doc/aerovant, the binaries stripped of .comment and .note.
# scripts/test-package.sh builds it with dpkg-buildflags' hardening and SOURCE_DATE_EPOCH, twice, and
# runs lintian on it.
set(CPACK_PACKAGE_NAME aerovant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)   # the package's revision on top of the release (docs/debian/changelog)
# A project address: it must be a real, monitored one before the package is uploaded anywhere.
set(CPACK_PACKAGE_CONTACT "Aerovant developers <aerovant-devel@lists.aerovant.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/aerovant/aerovant)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flight simulator for a radio-controlled model airplane")
# Each line within 80 columns, as Debian's policy asks.
set(CPACK_PACKAGE_DESCRIPTION "Fly a radio-controlled model airplane over a frozen lake, with the\n\
keyboard, a joystick or a gamepad, in a 640 x 350, 16-colour picture.\n\
Ships a hangar of six airplanes and aerovant-replay, which replays\n\
scripted flights without a display, draws flight pictures and checks\n\
airplane files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# The runtime libraries (SDL2, libpng and the C and C++ runtimes) found from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(AEROVANT_DEBIAN_LAYOUT)
  # What the package's own files say: the licence (machine-readable) and the history.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.Debian.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/debian/changelog)
  add_custom_target(aerovant_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
  install(FILES docs/debian/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz DESTINATION share/doc/aerovant)
  # The compiler's version notes out of the binaries, as dh_strip does.
  set(AEROVANT_INSTALLED_PROGRAMS aerovant-replay)
  if(AEROVANT_DESKTOP)
    list(APPEND AEROVANT_INSTALLED_PROGRAMS aerovant)
  endif()
  foreach(program IN LISTS AEROVANT_INSTALLED_PROGRAMS)
    install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${AEROVANT_BIN_DIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
elseif(NOT WIN32)
  install(FILES LICENSE DESTINATION share/doc/aerovant)
endif()
