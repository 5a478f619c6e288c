#!/usr/bin/env bash
# Runs a command under a virtual X server of its own (a 1920 x 1080 x 24 screen).
# xvfb-run -a picks a free display number racily when several servers start at once, so a
# server that fails to start is tried again on another number; the command's own failure
# is passed on as it is.
set -uo pipefail

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for _ in 1 2 3 4 5; do
    number=$((100 + RANDOM % 800))
    if [ -e "/tmp/.X${number}-lock" ]; then
        continue
    fi
    : > "$log"
    xvfb-run -n "$number" -s "-screen 0 1920x1080x24 -nolisten tcp" "$@" 2> >(tee "$log" >&2)
    status=$?
    wait
    if [ "$status" -ne 0 ] && grep -q "Xvfb failed to start" "$log"; then
        sleep 1
        continue
    fi
    exit "$status"
done
echo "run_under_xvfb: no virtual X server could be started" >&2
exit 1
