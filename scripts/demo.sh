#!/bin/sh
# Builds the installer and runs it on the bundled demo.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
echo "== build/bin/setup -h"
build/bin/setup -h
