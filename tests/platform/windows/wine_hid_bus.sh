#!/bin/sh
# Runs a Windows program under wine with wine's HID bus on udev and hidraw, in a wine prefix of
# its own (created here, removed afterwards). Meant to run inside wine_hid_bench: the whole wine
# session, with the driver host that runs winebus, has to start inside the bench's testbed.
#   wine_hid_bus.sh [--expect EXTENDED-REGEX] PROGRAM.exe [ARGUMENT...]
# With --expect, the program's standard output must also match the expression.
set -eu
expect=""
if [ "${1:-}" = "--expect" ]; then
    expect=$2
    shift 2
fi
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-hidbus.XXXXXX")
export WINEPREFIX="$prefix" WINEDEBUG=-all
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
# winebus reads this when it starts: without SDL it takes hidraw nodes as HID devices.
wine reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' /t REG_DWORD /d 0 /f >/dev/null
wineserver -w  # the registry is saved and winebus starts afresh with the program
status=0
if [ -z "$expect" ]; then
    wine "$@" || status=$?
    exit $status
fi
output=$(wine "$@") || status=$?
printf '%s\n' "$output"
[ $status -eq 0 ] || exit $status
if ! printf '%s\n' "$output" | grep -Eq -- "$expect"; then
    echo "the output does not match: $expect" >&2
    exit 1
fi
