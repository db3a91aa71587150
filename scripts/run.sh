#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program (arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELBRAXO_BUILD_TESTS=OFF -DKELBRAXO_BUILD_BENCH=OFF
cmake --build build --target kelbraxo kelbraxo-cli
exec build/src/app/kelbraxo "$@"
