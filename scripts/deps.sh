# deps.sh -- installs the Debian/Ubuntu packages the build and the tests need, when any is missing.
# Sourced by run.sh and test.sh: `need_packages PKG...`.

need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libmpfr-dev python3 python3-xlib xvfb xdotool x11-utils imagemagick clang-14 libclang-rt-14-dev
    dpkg-dev desktop-file-utils strace lintian appstream help2man)
# The aarch64 cross build and its emulator; the :arm64 libraries need the architecture enabled first.
ARM_PACKAGES=(g++-aarch64-linux-gnu qemu-user libpng-dev:arm64 libgtest-dev:arm64 libstdc++6:arm64)

need_arm64_architecture() {
    dpkg --print-foreign-architectures | grep -qx arm64 && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo dpkg --add-architecture arm64
    $sudo apt-get update -qq
}

# The Windows build (scripts/test-windows.sh): the cross compiler, wine, the keyring and tools that
# fetch and unpack Debian's source packages of the libraries, and a window manager for the window
# under Xvfb.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 dpkg-dev bzip2 xz-utils
    debian-archive-keyring xvfb xdotool openbox imagemagick python3 icoutils)

# The browser build and its tests (scripts/test-web.sh, scripts/web.sh). npm is a package of its own
# only where the system's nodejs does not bring it.
WEB_PACKAGES=(emscripten chromium nodejs)
need_npm() {
    command -v npm >/dev/null || need_packages npm
}
