#!/usr/bin/env bash
# first_run.sh AEROVANT SOURCE-DIR -- what a newcomer meets before the first flight:
#   - aerovant --help lists the keys and the hangar by name;
#   - a missing airplane file keeps the program's own question on standard output, word for word, and
#     standard error names the shipped airplanes and how to fly one (the same with no file at all);
#   - run.sh passes every argument on, the airplane file first and named from the caller's directory,
#     and runs the program there (./run.sh planes/trainer.txt --record f.flight records into the
#     caller's f.flight). run.sh is run from a copy of the checkout with cmake and the program replaced
#     by stand-ins that only tell what they were given.
set -euo pipefail
aerovant=$(realpath "$1") source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {   # WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failed=1; fi
}
planes=$(cd "$source/planes" && ls ./*.txt | sed 's|^\./||; s|\.txt$||')

help=$("$aerovant" --help)
for name in $planes; do check "--help names $name" grep -q "\b$name\b" <<<"$help"; done
for key in "a / z" "s / x" "2 / 8" "4 / 6" "5 centres" "i       reset" "q, Esc"; do
    check "--help tells the key $key" grep -qF "$key" <<<"$help"
done

for args in "$work/no-such.txt" ""; do
    shown=${args:-(null)}
    # 'n' answers the question: the program ends before any window.
    echo n | (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$aerovant" $args >out 2>err) || true
    check "missing file ($shown): the question as it was" \
        test "$(cat "$work/out")" = "$(printf 'Could not find file %s\nUse default airplane? (y/n): ' "$shown")"
    check "missing file ($shown): one line on standard error" test "$(wc -l <"$work/err")" -eq 1
    for name in $planes; do check "missing file ($shown): standard error names $name" grep -q "\b$name\b" "$work/err"; done
    check "missing file ($shown): standard error tells how to fly one" grep -qF '`aerovant trainer`' "$work/err"
done

# run.sh from a copy of the checkout, with stand-ins for the package check, cmake and the program.
checkout=$work/checkout caller=$work/caller bin=$work/bin
mkdir -p "$checkout/scripts" "$checkout/build" "$caller/planes" "$bin"
cp "$source/run.sh" "$checkout/"
cp "$source/scripts/deps.sh" "$checkout/scripts/"
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$bin/cmake"
printf '#!/bin/sh\n{ pwd; for a in "$@"; do echo "$a"; done; } >"%s/given"\n' "$work" >"$checkout/build/aerovant"
chmod +x "$bin/dpkg-query" "$bin/cmake" "$checkout/build/aerovant"
touch "$caller/planes/trainer.txt"
ran() { (cd "$caller" && PATH=$bin:$PATH "$checkout/run.sh" "$@" >/dev/null) && paste -sd ' ' "$work/given"; }
check "run.sh planes/trainer.txt --record f.flight" \
    test "$(ran planes/trainer.txt --record f.flight)" = "$caller $caller/planes/trainer.txt --record f.flight"
check "run.sh alone flies the default airplane" test "$(ran)" = "$caller $checkout/planes/default.txt"
check "run.sh --play f.flight" test "$(ran --play f.flight)" = "$caller --play f.flight"
exit $failed
