#!/bin/sh
# tarselctl.exe as a user runs it under wine, against its virtual reader: list, read then apply
# (file and pipe), and where the activity log goes: beside the program in the build tree, in
# %LOCALAPPDATA%\tarsel-demo for a copy outside it.
#   tarselctl_exe_under_wine.sh WINE TARSELCTL.EXE
set -eu
wine=$1
exe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tarselctl-exe.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Paths as a Windows user gives them (a leading / would be an option's prefix there).
win() { winepath -w "$1"; }
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

"$wine" "$exe" --simulate list >"$work/list" || fail "list exited $?"
grep -q '^virtual:reader-1  USB 5131:2007  reports in 9 out 9' "$work/list" || fail "list printed: $(cat "$work/list")"

"$wine" "$exe" --simulate read -o "$(win "$work/p.json")" || fail "read exited $?"
grep -q '"msr"' "$work/p.json" || fail "read wrote: $(cat "$work/p.json")"
# A fresh virtual reader already holds what was read from it: --force sends and verifies anyway.
"$wine" "$exe" --simulate apply --force "$(win "$work/p.json")" >"$work/apply" || fail "apply exited $?"
grep -q 'applied and verified' "$work/apply" || fail "apply printed: $(cat "$work/apply")"
echo "read -o FILE, apply FILE: exit 0"

# The pipe form, where apply takes "-" for standard input.
"$wine" "$exe" --simulate read | "$wine" "$exe" --simulate apply - >"$work/pipe" 2>"$work/pipe-err" ||
    fail "read | apply - exited $?: $(cat "$work/pipe" "$work/pipe-err")"
grep -q 'already holds the profile' "$work/pipe" || fail "read | apply - printed: $(cat "$work/pipe" "$work/pipe-err")"
echo "read | apply -: exit 0"

# The build tree's program logs beside itself...
dir=$(dirname "$exe")
ls "$dir"/*.log >/dev/null 2>&1 || fail "no activity log beside $exe in the build tree"
# ...a copy outside it (an installed program) in %LOCALAPPDATA%\tarsel-demo, never beside itself.
mkdir "$work/bin"
cp "$exe" "$work/bin/"
"$wine" "$work/bin/$(basename "$exe")" --simulate read -o "$(win "$work/q.json")" || fail "the copy's read exited $?"
if ls "$work/bin"/*.log >/dev/null 2>&1; then fail "the installed copy wrote its log beside itself"; fi
prefix=${WINEPREFIX:-$HOME/.wine}
ls "$prefix"/drive_c/users/*/AppData/Local/tarsel-demo/*.log >/dev/null 2>&1 ||
    fail "no log in %LOCALAPPDATA%\\tarsel-demo"
printf "%s\n" "activity log: beside the program in the build tree, in %LOCALAPPDATA%\\tarsel-demo otherwise"
