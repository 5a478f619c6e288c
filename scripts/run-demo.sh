#!/usr/bin/env bash
# Builds Morvessa, packs the bundled demo data and runs the game on it in a window.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target morvessa demo_data

# The game reads "resource/001".."005" from, and saves into "data" under, its working folder.
cd build/release/demo
exec ../morvessa "$@"
