# windows.cmake -- the Windows zip: cpack in the build folder writes aerovant-VERSION-windows-x86_64.zip
# with both programs (static: no DLLs), planes\, README.txt and the licences of the libraries inside.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_PACKAGE_FILE_NAME aerovant-${CPACK_PACKAGE_VERSION}-windows-x86_64)
set(CPACK_STRIP_FILES ON)

# README.txt with Windows line ends, for every editor that opens it, and the keys from their one list.
set(VERSION ${CPACK_PACKAGE_VERSION})
file(STRINGS ${CMAKE_SOURCE_DIR}/docs/keys.txt AEROVANT_KEY_LINES REGEX "^[^#]")
set(KEYS "")
foreach(line IN LISTS AEROVANT_KEY_LINES)
  if(line MATCHES "^([^ ]+) +[^ ]+ +[^ ]+ +(.*)$")
    string(LENGTH "${CMAKE_MATCH_1}" width)
    math(EXPR padding "11 - ${width}")
    string(REPEAT " " ${padding} spaces)
    # CR LF here too: configure_file turns only its template's own line ends into CR LF.
    string(APPEND KEYS "  ${CMAKE_MATCH_1}${spaces}${CMAKE_MATCH_2}\r\n")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/keys.txt)
configure_file(${CMAKE_SOURCE_DIR}/docs/windows/README.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)

# The libraries' licence texts, as scripts/windows-deps.sh keeps them beside the libraries.
set(AEROVANT_LICENSES "")
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  if(NOT AEROVANT_LICENSES AND EXISTS ${prefix}/licenses/SDL2.txt)
    set(AEROVANT_LICENSES ${prefix}/licenses)
  endif()
endforeach()
if(NOT AEROVANT_LICENSES)
  message(FATAL_ERROR "No licenses/SDL2.txt under CMAKE_PREFIX_PATH: build the libraries with scripts/windows-deps.sh")
endif()
install(FILES ${AEROVANT_LICENSES}/SDL2.txt ${AEROVANT_LICENSES}/libpng.txt ${AEROVANT_LICENSES}/zlib.txt
  DESTINATION licenses)
# The runtime linked in by the toolchain (the MinGW-w64 C runtime and winpthreads; libgcc and
# libstdc++ under the GCC Runtime Library Exception): the notices of Debian's packages of them.
foreach(notice mingw-w64-common:mingw-w64-runtime gcc-mingw-w64-base:gcc-runtime)
  string(REPLACE ":" ";" notice ${notice})
  list(GET notice 0 package)
  list(GET notice 1 name)
  if(NOT EXISTS /usr/share/doc/${package}/copyright)
    message(FATAL_ERROR "No /usr/share/doc/${package}/copyright: the runtime's notice for the zip")
  endif()
  configure_file(/usr/share/doc/${package}/copyright ${CMAKE_BINARY_DIR}/licenses/${name}.txt COPYONLY)
  install(FILES ${CMAKE_BINARY_DIR}/licenses/${name}.txt DESTINATION licenses)
endforeach()
# Aerovant's own licence, with Windows line ends, named so that a double-click opens it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE AEROVANT_LICENSE_TEXT)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/LICENSE.txt CONTENT "${AEROVANT_LICENSE_TEXT}" NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
