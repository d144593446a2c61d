#!/bin/sh
# tarselctl.exe under wine with file names outside ASCII, in a folder whose name has spaces and
# non-ASCII letters: read -o, apply, diff and --simulate-state all name the same file, as ls shows
# it; and a profile on standard output is byte for byte the file read -o writes.
#   tarselctl_exe_file_names_under_wine.sh WINE TARSELCTL.EXE
set -eu
wine=$1
exe=$2
# Names reach wine as UTF-8 whatever the build machine's locale.
export LC_ALL=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/tarselctl-names.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
folder="$work/Profils de caisse é 用户"
mkdir "$folder"
cd "$folder"

# Relative names, as a user types them in that folder.
"$wine" "$exe" --simulate read -o é.json || fail "read -o é.json exited $?"
[ -f "é.json" ] || fail "no file named é.json; the folder holds: $(ls)"
"$wine" "$exe" --simulate read -o 用户.json || fail "read -o 用户.json exited $?"
[ -f "用户.json" ] || fail "no file named 用户.json; the folder holds: $(ls)"
[ "$(ls | sort | tr '\n' '|')" = "用户.json|é.json|" ] || [ "$(ls | sort | tr '\n' '|')" = "é.json|用户.json|" ] ||
    fail "the folder holds other names: $(ls | tr '\n' '|')"
"$wine" "$exe" --simulate apply --force é.json >apply.out || fail "apply é.json exited $?: $(cat apply.out)"
grep -q 'applied and verified' apply.out || fail "apply é.json printed: $(cat apply.out)"
"$wine" "$exe" --simulate diff 用户.json >diff.out || fail "diff 用户.json exited $?: $(cat diff.out)"
rm apply.out diff.out
echo "read -o, apply, diff with é.json and 用户.json: exit 0"

# Full Windows paths through the folder.
state=$(winepath -w "$folder/é-state.json")
# A run that changes nothing leaves no state file, so the kept reader is given other settings.
sed 's/"readMode": "auto"/"readMode": "command"/' é.json >changé.json
grep -q '"readMode": "command"' changé.json || fail "changé.json holds no changed read mode"
changed=$(winepath -w "$folder/changé.json")
"$wine" "$exe" --simulate --simulate-state "$state" apply "$changed" >/dev/null ||
    fail "apply with --simulate-state exited $?"
[ -f "$folder/é-state.json" ] || fail "no state file named é-state.json; the folder holds: $(ls)"
"$wine" "$exe" --simulate --simulate-state "$state" diff "$changed" >/dev/null ||
    fail "the kept virtual reader differs from changé.json (exit $?)"
status=0
"$wine" "$exe" --simulate diff "$changed" >/dev/null || status=$?
[ "$status" = 1 ] || fail "a fresh virtual reader against changé.json: exit $status, not 1"
echo "--simulate-state é-state.json: kept and loaded again"

# Standard output carries the same bytes as the file (no CR before the line ends).
"$wine" "$exe" --simulate read >stdout.json || fail "read to standard output exited $?"
cmp stdout.json é.json || fail "read > FILE and read -o FILE differ"
echo "read > FILE is byte for byte read -o FILE"
