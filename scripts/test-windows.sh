#!/usr/bin/env bash
# test-windows.sh -- the 64-bit Windows build, cross-compiled with mingw-w64 and tested under wine:
# builds the libraries once (scripts/windows-deps.sh), both programs, the Windows unit tests and the
# zip; runs the unit tests under wine (the console's keys on a pseudo-terminal); replays the golden
# flights, the hangar's flights and the long flights with the zip's aerovant-replay.exe and compares
# traces and pictures byte for byte with the native build and the committed goldens; then flies the
# zip's aerovant.exe in a window on Xvfb with openbox and quits it with q.
#   JOBS   parallel compile jobs (default: nproc)
#   --build-only   the libraries, the programs, the tests and the zip, nothing run (test.sh starts this in
#                  the background, then the whole script in its windows stage)
# Skipped (status 0, with the reason) only on a machine that is not x86-64, where wine64 cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ "$(uname -m)" != x86_64 ]; then
    echo "windows: skipped: wine64 runs Windows programs on an x86-64 machine only (this one is $(uname -m))"
    exit 0
fi
. scripts/deps.sh
need_packages "${WINDOWS_PACKAGES[@]}"
jobs=${JOBS:-$(nproc)}
start=$SECONDS
lap() { echo "windows: $1 ($((SECONDS - start)) s)"; }

prefix=$(JOBS=$jobs scripts/windows-deps.sh)
lap "libraries in $prefix"
# One wine prefix, made on the first run and kept beside the libraries; no Mono or Gecko installer.
# The build runs the icon drawer in it too.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo "${wine%/*}/wineserver")
export WINEPREFIX=${prefix%/*}/wineprefix-$("$wine" --version | tr -c 'a-zA-Z0-9.\n' _) WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || { "$wine" cmd /c exit >/dev/null 2>&1 || true; }
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_TESTING=ON >/dev/null
cmake --build build-windows -j "$jobs"
rm -f build-windows/aerovant-*-windows-x86_64.zip   # a zip of an earlier version is not this one
(cd build-windows && cpack -G ZIP >/dev/null)
zip=$(ls build-windows/aerovant-*-windows-x86_64.zip)
if [ "${1:-}" = --build-only ]; then
    lap "built $zip ($(stat -c %s "$zip") bytes)"
    exit 0
fi
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-test -j "$jobs" --target aerovant-replay
lap "built $zip ($(stat -c %s "$zip") bytes)"

scratch=$(mktemp -d)
xserver="" manager=""
cleanup() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    [ -n "$xserver" ] && kill "$xserver" 2>/dev/null
    "$wineserver" -k 2>/dev/null || true
    [ -n "${AEROVANT_KEEP:-}" ] && cp "$scratch"/*.png "$AEROVANT_KEEP"/ 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# The zip unpacked where a user might put it: a folder name with a space and letters beyond ASCII.
unpacked="$scratch/Aerovant Fl$(printf '\303\274')gel"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$root/$zip")
top=$(ls -d "$unpacked"/aerovant-*)
for file in aerovant.exe aerovant-replay.exe README.txt licenses/SDL2.txt licenses/libpng.txt licenses/zlib.txt \
    planes/default.txt planes/glider.txt; do
    [ -f "$top/$file" ] || { echo "windows: the zip lacks $file"; exit 1; }
done
# A windowed program with its icon and version; the replay tool stays a console program.
# (Each output whole before grep: grep -q ending early would fail the pipe.)
headers=$(x86_64-w64-mingw32-objdump -p "$top/aerovant.exe")
grep -q 'Subsystem.*Windows GUI' <<< "$headers" || { echo "windows: aerovant.exe is not a windowed (GUI subsystem) program"; exit 1; }
headers=$(x86_64-w64-mingw32-objdump -p "$top/aerovant-replay.exe")
grep -q 'Subsystem.*Windows CUI' <<< "$headers" || { echo "windows: aerovant-replay.exe is not a console program"; exit 1; }
resources=$(wrestool -l "$top/aerovant.exe")
for kind in 'type=icon' 'type=group_icon' 'type=version'; do
    grep -q -- "\[$kind " <<< "$resources" || { echo "windows: aerovant.exe has no $kind resource:"; echo "$resources"; exit 1; }
done
# The icon group's sizes, as drawn: 16, 32, 48 and 256.
sizes=$(wrestool -x --raw -t 14 "$top/aerovant.exe" | od -An -tu1 -v | tr -s ' \n' ' ' | awk '{n = $5 + 256 * $6; for (i = 0; i < n; i++) printf "%s ", ($(7 + 14 * i) == 0 ? 256 : $(7 + 14 * i))}')
[ "$sizes" = "16 32 48 256 " ] || { echo "windows: the icon's sizes are '$sizes', not 16 32 48 256"; exit 1; }
# The version resource says the release's version.
version=$(sed -n 's/^project(aerovant VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
versioninfo=$(wrestool -x --raw -t 16 "$top/aerovant.exe" | tr -d '\0')
grep -q "ProductVersion$version" <<< "$versioninfo" ||
    { echo "windows: the version resource does not say $version"; exit 1; }
# Text for Windows: every line of README.txt and LICENSE.txt ends CR LF; --help names Windows places.
for text in README.txt LICENSE.txt; do
    if [ "$(grep -c $'\r$' "$top/$text")" != "$(wc -l < "$top/$text")" ] || [ -n "$(tail -c 1 "$top/$text" | tr -d '\n')" ]; then
        echo "windows: $text has lines that do not end CR LF"
        exit 1
    fi
done
for place in XDG_CONFIG_HOME docs/ ./run.sh; do
    ! grep -q -- "$place" "$top/README.txt" || { echo "windows: README.txt names $place"; exit 1; }
done
grep -q '%APPDATA%\\aerovant\\controls.txt' "$top/README.txt" || { echo "windows: README.txt lacks the controls file's place"; exit 1; }
# Static programs: every DLL they load comes with Windows itself.
for program in "$top"/*.exe; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ { print $3 }'); do
        case ${dll,,} in
        kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | imm32.dll | \
            version.dll | winmm.dll | setupapi.dll | msvcrt.dll) ;;
        *) echo "windows: ${program##*/} needs $dll, which Windows does not bring"; exit 1 ;;
        esac
    done
done
replay=$top/aerovant-replay.exe
# A Windows path of a file here: drive Z: is the root of the Linux file system under wine.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# The unit tests, in as many GoogleTest shards side by side as there are jobs (the binary runs its tests
# one after the other), then the console's own keys on a pseudo-terminal (wine gives a program a
# console only there).
shards=()
for ((shard = 0; shard < jobs; shard++)); do
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard "$wine" build-windows/tests/aerovant_windows_tests.exe \
        --gtest_brief=1 --gtest_filter=-WindowsConsole.* >"$scratch/unit-$shard.txt" 2>&1 &
    shards+=($!)
done
for shard in "${!shards[@]}"; do
    wait "${shards[$shard]}" || { cat "$scratch/unit-$shard.txt"; echo "windows: unit test shard $shard failed"; exit 1; }
    cat "$scratch/unit-$shard.txt"
done
python3 - "$wine" build-windows/tests/aerovant_windows_tests.exe "$scratch/console.txt" <<'PY'
import os, pty, sys
wine, tests, log = sys.argv[1:]
pid, fd = pty.fork()
if pid == 0:
    out = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    os.dup2(out, 1)
    os.dup2(out, 2)
    os.execv(wine, [wine, tests, "--gtest_filter=WindowsConsole.*"])
while True:
    try:
        if not os.read(fd, 1024):
            break
    except OSError:
        break
status = os.waitpid(pid, 0)[1]
text = open(log).read()
if status != 0 or "[  PASSED  ] 3 tests" not in text:
    sys.exit("windows: the console tests failed on a pseudo-terminal:\n" + text)
PY
lap "unit tests passed under wine"

# The golden flights (the arguments of tests/test_replay_golden.cpp) against the committed traces.
golden() {   # NAME ARGS...
    local name=$1
    shift
    "$wine" "$replay" "$@" --trace "$(winpath "$scratch/golden-$name.csv")" >/dev/null
    cmp "$scratch/golden-$name.csv" "tests/golden/$name.csv" || { echo "windows: golden flight $name differs"; exit 1; }
}
golden default-flight --frames 600 --keys "y @0 s @100 2222222 @118 88 @150 + @170 - @200 8 @250 44 @256 5 @330 66 \
@336 5 @380 x888 @480 8s @500 i @510 s @540 q"
mkdir -p "$scratch/my planes"
cp tests/golden/glider.plane "$scratch/my planes/glider.plane"
golden glider "$(winpath "$scratch/my planes/glider.plane")" --frames 700 --keys "@0 22 @120 44 @124 5 @150 \\0H A \
@200 66 @204 5 @260 zzzz @420 x @440 i @441 22 @470 + @500 \\e"
golden joystick "$(winpath "$root/tests/golden/joystick.plane")" --frames 600 --keys "@205 8 @480 i @500 j @510 j @530 q" \
    --joystick "50,50,60,1,1 @0 50,50,0,1,1 @100 50,70,0,1,1 @112 50,62,0,1,1 @150 50,62,0,0,1 @152 50,62,0,1,1 \
@200 50,58,0,1,1 @250 46,58,0,1,1 @256 50,58,0,1,1 @330 54,58,0,1,1 @336 50,58,0,1,1 @360 50,58,0,0,0 \
@361 50,58,0,1,1 @380 50,30,60,1,1 @420 off @490 50,50,30,1,1 @505 50,50,60,1,1"
lap "golden flights identical"

# The hangar's flights, each airplane by its bare name (looked up in the zip's planes\), with Windows
# paths for the outputs, against the native tool flying the same files; beside them the long flights
# (scripts/compare-flights.sh), each one flight after another.
hangar() {
    while read -r file frames keys; do
        case $file in '#'* | '') continue ;; esac
        name=${file%.txt}
        mkdir -p "$scratch/$name-native" "$scratch/$name-windows"
        build-test/aerovant-replay "planes/$file" --frames "$frames" --keys "$keys" --trace "$scratch/$name-native/trace.csv" \
            --png "$scratch/$name-native" --every 300 >/dev/null
        "$wine" "$replay" "$name" --frames "$frames" --keys "$keys" --trace "$(winpath "$scratch/$name-windows/trace.csv")" \
            --png "$(winpath "$scratch/$name-windows")" --every 300 >/dev/null
        diff -r -q "$scratch/$name-native" "$scratch/$name-windows" ||
            { echo "windows: the hangar's flight of $name differs"; exit 1; }
        echo "hangar $name: $frames frames, $(ls "$scratch/$name-native" | grep -c png) pictures identical"
    done <tests/hangar/flights.txt
}
hangar >"$scratch/hangar.txt" 2>&1 &
hangar=$!
status=0
scripts/compare-flights.sh build-test/aerovant-replay "$replay" "$wine" || status=1
wait "$hangar" || status=1
cat "$scratch/hangar.txt"
[ "$status" -eq 0 ] || exit 1
lap "flights identical"

# The window, started from a Command Prompt with an airplane file that is not there, the answer piped
# in: the question on standard output (no console of its own), y, the title screen, a few keys, q.
# A wine session started without a display has no window driver: a new one for the window.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xserver=$!
read -r -t 20 display <"$scratch/display" || { echo "windows: Xvfb did not start"; exit 1; }
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
manager=$!
export AEROVANT_STATS
AEROVANT_STATS=$(winpath "$scratch/stats.txt")
(sleep 1; printf y) | "$wine" "$top/aerovant.exe" nosuch.txt >"$scratch/window.txt" 2>&1 &
program=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Aerovant$') || true
window=${window%%$'\n'*}
[ -n "$window" ] || { echo "windows: no window appeared in 60 s"; cat "$scratch/window.txt"; exit 1; }
[ "$(xdotool getwindowname "$window")" = Aerovant ] || { echo "windows: no window titled Aerovant"; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || true
share() {   # PICTURE COLOUR: the share of the window's pixels in that colour
    import -window "$window" "$scratch/$1.png"
    convert "$scratch/$1.png" -fill '#123456' -opaque "$2" -fill black +opaque '#123456' -fill white -opaque '#123456' \
        -format '%[fx:mean]' info:
}
sleep 2
title=$(share title '#555555')   # the title screen's dark grey panel
for key in space s 2 2 2 a 8 8; do
    xdotool key "$key"
    sleep 0.2
done
sleep 1
sky=$(share flight '#AAAAAA')   # the flight's light grey sky and ice
xdotool key q
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$program" 2>/dev/null; then
    echo "windows: the program did not quit on q"
    exit 1
fi
wait "$program" || { echo "windows: the program ended with status $?:"; cat "$scratch/window.txt"; exit 1; }
grep -q "Use default airplane? (y/n)" "$scratch/window.txt" ||
    { echo "windows: no prompt:"; cat "$scratch/window.txt"; exit 1; }
awk -v t="$title" -v s="$sky" 'BEGIN { exit !(t > 0.2 && s > 0.5) }' ||
    { echo "windows: the window was $title dark grey on the title screen, $sky light grey in flight"; exit 1; }
pictures="$title dark grey on the title screen, $sky light grey in flight"
lap "the window flew under wine ($pictures) and quit with status 0"

# Started as README.txt says, the way Explorer starts it: wine's start /unix makes a windowed process
# with no console and no standard handles, as a double-click does (start /wait gives its status).
# A double-click opens the menu, and Fly, the trainer, flies; an airplane file dropped on it (a path
# with blanks and letters beyond ASCII) flies; neither opens any window but the program's. A dropped
# file that is gone asks on a console of the program's own, and y flies the default airplane.
explorer() {   # LOG ARGS...: aerovant.exe started as from Explorer, in the background ($program)
    local log=$1
    shift
    "$wineserver" -w
    (cd "$scratch" && exec "$wine" start /wait /unix "$top/aerovant.exe" "$@" </dev/null >"$log" 2>&1) &
    program=$!
}
named() {   # PATTERN: the visible window whose title matches, waited for up to 60 s; none: empty
    # (Searched again and again: a search fails as a whole when a window goes away under it.)
    local found
    for _ in $(seq 300); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) && [ -n "$found" ] &&
            { echo "${found%%$'\n'*}"; return; }
        sleep 0.2
    done
}
others() {   # TITLE: every visible window with another title ("ID title", a line each)
    local id name
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
        [ "$name" = "$1" ] || echo "$id $name"
    done
}
picture() {   # WINDOW PICTURE COLOUR LEAST: waits up to 20 s until that colour's share of the window is LEAST
    local value
    for _ in $(seq 40); do
        import -window "$1" "$scratch/$2.png" 2>/dev/null || true
        value=$(convert "$scratch/$2.png" -fill '#123456' -opaque "$3" -fill black +opaque '#123456' \
            -fill white -opaque '#123456' -format '%[fx:mean]' info: 2>/dev/null) || value=0
        awk -v v="$value" -v l="$4" 'BEGIN { exit !(v >= l) }' && { echo "$value"; return; }
        sleep 0.5
    done
    echo "windows: the $2 picture is $value $3, not at least $4" >&2
    exit 1
}
keys() {   # KEY...: pressed at a person's pace
    for key in "$@"; do
        sleep 0.2
        xdotool key "$key"
    done
}
ended() {   # WHAT: the program ends within 20 s with status 0
    for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
    kill -0 "$program" 2>/dev/null && { echo "windows: $1 did not end"; exit 1; }
    wait "$program" || { echo "windows: $1 ended with status $?"; exit 1; }
}
explorer "$scratch/clicked.txt"
menu=$(named '^Aerovant - menu$')
[ -n "$menu" ] || { echo "windows: a double-click opened no menu in 60 s"; exit 1; }
xdotool windowactivate --sync "$menu" 2>/dev/null || true
menu_share=$(picture "$menu" menu '#0000AA' 0.01)   # the chosen item's blue bar
sleep 0.25
keys Return Return   # Fly, the trainer
window=$(named '^Aerovant$')
[ -n "$window" ] || { echo "windows: Fly, the trainer opened no flight in 60 s"; exit 1; }
title=$(picture "$window" clicked-title '#555555' 0.2)
alone=$(others Aerovant)
[ -z "$alone" ] || { echo "windows: beside the flight's window: $alone"; exit 1; }
keys space s 2 2 2 a 8 8
sky=$(picture "$window" clicked-flight '#AAAAAA' 0.5)
keys q
menu=$(named '^Aerovant - menu$')
[ -n "$menu" ] || { echo "windows: q did not bring the menu back"; exit 1; }
xdotool windowactivate --sync "$menu" 2>/dev/null || true
sleep 0.25
keys Escape Escape   # from the Fly page to the main page, and out
ended "the double-clicked program"
lap "a double-click: no console, the menu ($menu_share blue), the trainer ($title dark grey title, $sky light grey flight), q, Esc Esc: status 0"

dropped="$unpacked/Meine Fl$(printf '\303\274')ge/mein trainer.txt"
mkdir -p "${dropped%/*}"
cp planes/trainer.txt "$dropped"
explorer "$scratch/dropped.txt" "$(winpath "$dropped")"
window=$(named '^Aerovant$')
[ -n "$window" ] || { echo "windows: no window for the dropped file in 60 s"; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || true
picture "$window" dropped-title '#555555' 0.2 >/dev/null
alone=$(others Aerovant)
[ -z "$alone" ] || { echo "windows: beside the dropped file's flight: $alone"; exit 1; }
keys space s 2 2
picture "$window" dropped-flight '#AAAAAA' 0.5 >/dev/null
keys q
ended "the dropped file's flight"

explorer "$scratch/asked.txt" "$(winpath "$unpacked/gone.txt")"
console=$(named '^Aerovant: the airplane file$')
[ -n "$console" ] || { echo "windows: a file that is gone opened no console for the question in 60 s"; exit 1; }
# The question's lines on the console, white letters on black (1 % of it; an empty console: 0.2 %).
asked=$(picture "$console" asked '#FFFFFF' 0.006)
xdotool windowactivate --sync "$console" 2>/dev/null || true
sleep 0.25
keys y
window=$(named '^Aerovant$')
[ -n "$window" ] || { echo "windows: y opened no flight in 60 s"; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || true
picture "$window" asked-title '#555555' 0.2 >/dev/null
keys space q
ended "the flight after the question"
lap "a dropped file flew with no console; a file that is gone asked on a console of its own ($asked of it letters), y flew"
# --help names the Windows places, none of the Linux ones.
"$wine" "$top/aerovant.exe" --help >"$scratch/help.txt" 2>&1 || { echo "windows: aerovant --help failed"; exit 1; }
grep -q '%APPDATA%\\aerovant\\controls.txt' "$scratch/help.txt" || { echo "windows: --help lacks %APPDATA%"; exit 1; }
for place in XDG_CONFIG_HOME docs/ ./run.sh; do
    ! grep -q -- "$place" "$scratch/help.txt" || { echo "windows: --help names $place"; exit 1; }
done
lap "--help names Windows places"
echo "windows: the window's presentation: $(tr '\n' ' ' <"$scratch/stats.txt")"
