#!/usr/bin/env bash
# help2man_page.sh -- a manual page made by help2man from a program's --help and --version: the
# version of --version in its title line, the sections NAME, SYNOPSIS (one line per form of the
# usage), DESCRIPTION, OPTIONS (an entry for every option the usage names) and COPYRIGHT, and groff
# reads it without a warning. Skipped (77) without help2man.
#   help2man_page.sh PROGRAM SECTION
set -euo pipefail
program=$1 section=$2
command -v help2man >/dev/null || { echo "help2man_page: no help2man: skipped"; exit 77; }
fail() { echo "help2man_page: $(basename "$program"): $*" >&2; exit 1; }
page=$(help2man --no-info --section="$section" --name="a test page" "$program") || fail "help2man failed"
version=$("$program" --version | head -n 1)
title=$(grep '^\.TH' <<< "$page")
[[ $title == *"\"$version\""* ]] || fail "the title line lacks \"$version\": $title"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS COPYRIGHT; do
    grep -qx "\.SH $heading" <<< "$page" || fail "no section $heading"
done
forms=$("$program" --help | grep -c '^\(Usage\|   or\): ')
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' <<< "$page" | grep -c '^\.B ')
[ "$synopsis" -eq "$forms" ] || fail "SYNOPSIS has $synopsis forms, the usage $forms"
options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' <<< "$page")
for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "\\fB${option//-/\\-}\\fR" <<< "$options" || fail "OPTIONS has no entry for $option"
done
grep -q 'Copyright' <<< "$page" || fail "no copyright line"
warnings=$(groff -man -ww -z <<< "$page" 2>&1) || true
[ -z "$warnings" ] || fail "groff: $warnings"
echo "help2man_page: $(basename "$program"): a page of $(wc -l <<< "$page") lines, every section and option"
