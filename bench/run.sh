#!/usr/bin/env bash
# Builds the program and the benchmarks in Release, then times whole runs
# against the floors and gnuplot (when installed) and runs the inner
# benchmarks. Not a test: it prints figures and judges nothing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" test
for package in libbenchmark-dev time gnuplot-nox; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        sudo=(); [[ $(id -u) -ne 0 ]] && sudo=(sudo)
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "$package"
    fi
done
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DHISTOGRAM_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-bench" -j "$(nproc)"
python3 "$root/bench/bench.py" "$root/build-bench" "$@"
