# mingw-w64-x86_64.cmake -- cross build for 64-bit Windows with Debian's mingw-w64 GCC (the POSIX
# threads variant: std::thread and std::mutex need it). SDL2, libpng and zlib come from
# scripts/windows-deps.sh, named by CMAKE_PREFIX_PATH; programs and tests run under wine64.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DCMAKE_PREFIX_PATH="$(scripts/windows-deps.sh)"
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Headers and libraries of the target only; the build's own tools (wine) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Static programs: no runtime DLLs (libstdc++, libgcc, winpthread) to ship beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian installs wine64 in wine's library folder, not on the PATH.
find_program(AEROVANT_WINE wine64 PATHS /usr/lib/wine /usr/lib64/wine)
if(AEROVANT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${AEROVANT_WINE})
endif()
