#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target histogram -j "$(nproc)"
exec "$root/build/histogram"
