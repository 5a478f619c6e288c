#!/usr/bin/env bash
# Runs the real game under a virtual X server for a few seconds: the window must come up
# titled "Morvessa" with a 960 x 544 client area on a 1920 x 1080 desktop, a second copy must
# end at once, and the first must keep running until it is stopped.
set -euo pipefail
game="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run" "$work/game"
export XDG_RUNTIME_DIR="$work/run"
export GAME="$game"
cd "$work/game"

exec "$(dirname "$0")/../support/run_under_xvfb.sh" bash -c '
set -u
"$GAME" &
pid=$!
id=""
for _ in $(seq 300); do
    id="$(xwininfo -root -tree 2>/dev/null | awk "/\"Morvessa\"/ { print \$1; exit }")"
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the game ended early"; exit 1; }
    sleep 0.1
done
[ -n "$id" ] || { echo "no window titled Morvessa"; kill "$pid"; exit 1; }
info="$(xwininfo -id "$id")"
echo "$info" | grep -q "\"Morvessa\"" || { echo "wrong title: $info"; kill "$pid"; exit 1; }
width="$(echo "$info" | awk "/Width:/ { print \$2 }")"
height="$(echo "$info" | awk "/Height:/ { print \$2 }")"
if [ "$width" != 960 ] || [ "$height" != 544 ]; then
    echo "client area ${width}x${height}, expected 960x544"; kill "$pid"; exit 1
fi
if ! timeout 20 "$GAME"; then
    echo "the second copy did not end at once"; kill "$pid"; exit 1
fi
sleep 2
kill -0 "$pid" 2>/dev/null || { echo "the game stopped by itself"; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null
echo "window ${width}x${height} titled Morvessa; second copy ended"
exit 0
'
