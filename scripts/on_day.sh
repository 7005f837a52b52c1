#!/bin/sh
# Runs a program with the calendar set to a given day (10:00 in the morning),
# the clock running on from there: on_day.sh 2028-02-29 ./program [args].
# Skips (exit 77) when faketime is not installed.
day=$1
shift
if ! command -v faketime >/dev/null 2>&1; then
    echo "faketime is not installed: the run on $day is skipped (Debian package faketime)"
    exit 77
fi
# Under the address sanitizer the clock library is loaded before its runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
exec faketime -m --exclude-monotonic "$day 10:00:00" "$@"
