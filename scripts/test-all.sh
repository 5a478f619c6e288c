#!/usr/bin/env bash
# Builds and runs every test: the release build, the sanitizer build (ASan + UBSan),
# the ThreadSanitizer build of the threaded subsystems and a short run of each fuzz target.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/install-deps.sh

status=0
run_preset() {
    local preset="$1"
    echo "=== ${preset} ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" || status=1
}

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
    presets=(fuzz tsan asan release)
fi
for p in "${presets[@]}"; do
    run_preset "$p"
done
exit $status
