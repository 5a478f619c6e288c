#!/usr/bin/env bash
# morvessa-headless runs 300 frames on a copy of the packed demo data and writes the last one
# as PNG; its graphics device must come up.
set -euo pipefail
tool="$1"
demo="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Copies: whatever a run writes into its working folder stays out of the build.
mkdir "$work/game"
cp -r "$demo/resource" "$work/game/"
"$tool" --frames 300 --workdir "$work/game" --capture 0,299 --capture-dir "$work/out"
png="$work/out/frame_000299.png"
[ -f "$png" ] || { echo "no $png"; exit 1; }
# Signature, then the IHDR chunk's width and height (960 x 544).
header="$(od -An -tx1 -N24 "$png" | tr -d ' \n')"
expected="89504e470d0a1a0a0000000d49484452000003c000000220"
if [ "$header" != "$expected" ]; then
    echo "unexpected PNG header $header"; exit 1
fi
# The state report stands after the run, one line per value.
mkdir "$work/demo"
cp -r "$demo/resource" "$work/demo/"
state="$("$tool" --frames 3 --workdir "$work/demo" --print-state 2>/dev/null)"
echo "$state" | grep -qx "state graphic.ready=1" || { echo "graphics not ready: $state"; exit 1; }
# A bad option is refused.
if "$tool" --frames 0 2>/dev/null; then
    echo "--frames 0 was accepted"; exit 1
fi
echo "300 frames, frame 299 written"
