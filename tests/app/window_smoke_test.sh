#!/usr/bin/env bash
# Runs the real game on a copy of the packed demo data under a virtual X server for a few
# seconds: the window must come up titled "Morvessa" with a 960 x 544 client area on a
# 1920 x 1080 desktop, a second copy must end at once, and the first must keep running until
# it is stopped. Real key events typed with xdotool then switch it: a fast Alt+Return (every
# key down and up within a millisecond) goes to full screen and the next one back to the
# window. The game boots through the logos to the title, which screenshots of the window (xwd)
# must show, and Return there must start a new game.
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
export SHOT="$work/shot.xwd"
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

# The colour "R G B" of client pixel ($1, $2) in a fresh screenshot of the window. An xwd
# file is a header of big-endian words (its size first, the width at 16, the height at 20,
# the byte order at 28, the bits per pixel at 44, the bytes per line at 48, the colour count
# at 76), the window name, 12 bytes per colour, then the rows of pixels.
pixel() {
    xwd -silent -id "$id" -out "$SHOT" 2>/dev/null || return 1
    word() { od -An -tu4 --endian=big -j "$1" -N4 "$SHOT" | tr -d " "; }
    local header bpl bpp colours order at
    header="$(word 0)"; bpp="$(word 44)"; bpl="$(word 48)"; colours="$(word 76)"
    order="$(word 28)"
    [ "$bpp" = 32 ] || return 1
    at=$((header + colours * 12 + $2 * bpl + $1 * 4))
    set -- $(od -An -tu1 -j "$at" -N4 "$SHOT")
    # LSBFirst (0): blue, green, red, pad; MSBFirst: pad, red, green, blue.
    if [ "$order" = 0 ]; then echo "$3 $2 $1"; else echo "$2 $3 $4"; fi
}
# Waits (at most $1 tenths of a second) until the pixel at ($2, $3) passes the test "$4",
# which reads r, g and b.
wait_for_pixel() {
    local r g b
    for _ in $(seq "$1"); do
        if read -r r g b < <(pixel "$2" "$3") && eval "$4"; then
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || fail "the game ended while waiting for the picture"
        sleep 0.1
    done
    return 1
}
# In the 960 x 544 window the two screens stand 453 pixels wide in the middle; the title
# moon is at upper-screen unit (92, 52), and in the entrance hall the lamp-lit plaster wall
# left of the window at unit (40, 60), a warm brown, reddest of the three channels.
wait_for_pixel 400 357 58 "[ \$((r + g + b)) -gt 600 ]" ||
    fail "the title never showed (pixel $(pixel 357 58))"
# Past the title fade-in, then Return held as a hand holds it: the keyboard is read as a
# state once a frame, so a press must outlast one.
sleep 2
xdotool keydown Return
sleep 0.2
xdotool keyup Return
# The row flashes, the title fades out, the hall loads and its opening wipes in.
wall="[ \$r -gt 85 ] && [ \$r -lt 140 ] && [ \$r -gt \$((b + 25)) ] && [ \$g -gt \$b ]"
wait_for_pixel 300 298 68 "$wall" ||
    fail "Return on the title did not show the first room (pixel $(pixel 298 68))"

sleep 2
kill -0 "$pid" 2>/dev/null || fail "the game stopped by itself"
kill "$pid"
wait "$pid" 2>/dev/null
echo "window ${width}x${height} titled Morvessa; second copy ended; Alt+Return to full screen and back; title drawn, Return started a new game in the first room"
exit 0
'
