#!/usr/bin/env bash
# Runs the real game on a copy of the packed demo data under a virtual X server for a few
# seconds: the window must come up titled "Morvessa" with a 960 x 544 client area on a
# 1920 x 1080 desktop, a second copy must end at once, and the first must keep running until
# it is stopped. Real key events typed with xdotool then switch it: a fast Alt+Return (every
# key down and up within a millisecond) goes to full screen and the next one back to the
# window.
set -euo pipefail
game="$1"
demo="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run" "$work/game"
cp -r "$demo/resource" "$work/game/"
export XDG_RUNTIME_DIR="$work/run"
export GAME="$game"
export LOG="$work/game.log"
cd "$work/game"

exec "$(dirname "$0")/../support/run_under_xvfb.sh" bash -c '
set -u
# SDL logs every event it hands the game, so the test sees the sizes the game is told.
SDL_EVENT_LOGGING=1 "$GAME" >"$LOG" 2>&1 &
pid=$!
fail() { echo "$1"; echo "--- game output:"; grep -v "^ALSA" "$LOG" | tail -n 40; kill "$pid" 2>/dev/null; exit 1; }
id=""
for _ in $(seq 300); do
    id="$(xwininfo -root -tree 2>/dev/null | awk "/\"Morvessa\"/ { print \$1; exit }")"
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended early"
    sleep 0.1
done
[ -n "$id" ] || fail "no window titled Morvessa"
info="$(xwininfo -id "$id")"
echo "$info" | grep -q "\"Morvessa\"" || fail "wrong title: $info"
width="$(echo "$info" | awk "/Width:/ { print \$2 }")"
height="$(echo "$info" | awk "/Height:/ { print \$2 }")"
if [ "$width" != 960 ] || [ "$height" != 544 ]; then
    fail "client area ${width}x${height}, expected 960x544"
fi
if ! timeout 20 "$GAME" >/dev/null 2>&1; then
    fail "the second copy did not end at once"
fi

# The size SDL last told the game, from the lines of the log after line $1.
last_size() {
    tail -n "+$(($1 + 1))" "$LOG" |
        sed -n "s/.*SDL_WINDOWEVENT_SIZE_CHANGED data1=\([0-9]*\) data2=\([0-9]*\).*/\1x\2/p" |
        tail -n 1
}
# Types a fast Alt+Return and waits until the game was told the size `$1`.
switch_to() {
    local from
    from="$(wc -l <"$LOG")"
    xdotool key alt+Return
    for _ in $(seq 100); do
        [ "$(last_size "$from")" = "$1" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "the game ended after Alt+Return"
        sleep 0.1
    done
    fail "after Alt+Return the client area is \"$(last_size "$from")\", expected $1"
}
# No window manager runs here: the keyboard goes to the window that has the X input focus.
xdotool windowfocus --sync "$id" || fail "cannot give the window the keyboard"
switch_to 1920x1080
switch_to 960x544
xwininfo -id "$id" | grep -q "Map State: IsViewable" || fail "the window is gone after the switches"

sleep 2
kill -0 "$pid" 2>/dev/null || fail "the game stopped by itself"
kill "$pid"
wait "$pid" 2>/dev/null
echo "window ${width}x${height} titled Morvessa; second copy ended; Alt+Return to full screen and back"
exit 0
'
