#!/usr/bin/env bash
# The program refuses a command line it cannot follow before it opens a window: a message on
# standard error and exit status 2.
set -uo pipefail
korvane=$1
fail=0
check() {
    local expected=$1
    shift
    local err status
    err=$("$korvane" "$@" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 2 ] || [[ "$err" != *"$expected"* ]]; then
        echo "korvane $*: exit $status, stderr: $err"
        fail=1
    fi
}
check "unknown option '--frobnicate'" --frobnicate
check "'readme.txt' is neither a design" readme.txt
check "one file at a time" a.kelt b.kelt
out=$("$korvane" --help) && [[ "$out" == usage:* ]] || { echo "--help: $out"; fail=1; }
# In a terminal without a display, help and refused files are still answered.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$korvane" --help) &&
    [[ "$out" == usage:* ]] || { echo "--help without a display: $out"; fail=1; }
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$korvane" a.kelt b.kelt 2>&1)
status=$?
[ $status -eq 2 ] && [[ "$err" == *"one file at a time"* ]] ||
    { echo "two files without a display: exit $status, $err"; fail=1; }
exit $fail
