#!/usr/bin/env bash
# morvessa and morvessa-headless on a copy of the demo data with one archive missing, cut short
# or with a bad count: each prints one line naming the archive and the folder, prints nothing
# else and exits 1. The game runs with no display at all: had it gone on to open its window
# it would have ended with 0 and no message, so its 1 shows the check came first. Headless
# prints no run summary, so its back end (and its window) never started.
set -euo pipefail
game="$1"
headless="$2"
demo="$3"
work="$(realpath "$(mktemp -d)")"
trap 'rm -rf "$work"' EXIT
failures=0
runs=0

# Runs program $1 in the folder $2 and expects the one line about archive $3.
expect_refusal() {
    local program="$1" folder="$2" archive="$3" what="$4" name status
    name="$(basename "$program")"
    status=0
    if [ "$name" = morvessa ]; then
        (cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$program") \
            >"$work/out" 2>"$work/err" || status=$?
    else
        timeout 60 "$program" --frames 3 --workdir "$folder" >"$work/out" 2>"$work/err" ||
            status=$?
    fi
    runs=$((runs + 1))
    local line
    line="$(cat "$work/err")"
    local problem=""
    [ "$status" = 1 ] || problem="exit status $status"
    [ "$(wc -l <"$work/err")" = 1 ] || problem="$problem; $(wc -l <"$work/err") error lines"
    [ -s "$work/out" ] && problem="$problem; output: $(head -c 200 "$work/out")"
    case "$line" in
        "$name: cannot start: "*"\"$archive\" in $folder "*"$what"*) ;;
        *) problem="$problem; unexpected line" ;;
    esac
    if [ -n "$problem" ]; then
        echo "FAIL $name, $archive $what: $problem"
        echo "  stderr: $line"
        failures=$((failures + 1))
    fi
}

for n in 001 002 003 004 005; do
    archive="resource/$n"
    for program in "$game" "$headless"; do
        folder="$work/missing-$n"
        rm -rf "$folder" && mkdir -p "$folder" && cp -r "$demo/resource" "$folder/"
        rm "$folder/$archive"
        expect_refusal "$program" "$folder" "$archive" "must be in the working folder)"

        folder="$work/truncated-$n"
        rm -rf "$folder" && mkdir -p "$folder" && cp -r "$demo/resource" "$folder/"
        size="$(stat -c %s "$folder/$archive")"
        truncate -s $((size / 2)) "$folder/$archive"
        expect_refusal "$program" "$folder" "$archive" "is damaged: "

        folder="$work/bad-header-$n"
        rm -rf "$folder" && mkdir -p "$folder" && cp -r "$demo/resource" "$folder/"
        printf '\377\377\377\377' | dd of="$folder/$archive" conv=notrunc status=none
        expect_refusal "$program" "$folder" "$archive" "is damaged: its directory of 4294967295"
    done
done

# No data at all: the first archive is the one named.
mkdir "$work/empty"
for program in "$game" "$headless"; do
    expect_refusal "$program" "$work/empty" "resource/001" "must be in the working folder)"
done

if [ "$failures" != 0 ]; then
    echo "$failures of $runs runs failed"
    exit 1
fi
echo "$runs runs refused with one line each"
