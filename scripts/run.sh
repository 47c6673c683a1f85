#!/usr/bin/env bash
# Installs what is missing, builds the program (and nothing the tests need)
# and runs it. What installing and building print goes to standard error, so
# standard output is the program's alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" build >&2
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >&2
cmake --build "$root/build" --target histogram manpage -j "$(nproc)" >&2
exec "$root/build/histogram"
