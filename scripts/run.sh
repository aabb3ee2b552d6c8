#!/usr/bin/env bash
# Sets up, builds and starts Vigorant on its embedded database.
# The program folder (settings, Data, Backup, sound, pic) is $VIGORANT_HOME,
# by default ~/Vigorant; the first start creates it with an empty database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIGORANT_TESTS=OFF -DVIGORANT_BENCH=OFF >/dev/null
cmake --build build --target vigorant vigorantctl
home="${VIGORANT_HOME:-$HOME/Vigorant}"
mkdir -p "$home"
exec build/app/vigorant --home "$home" "$@"
