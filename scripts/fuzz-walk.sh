#!/usr/bin/env bash
# The fuzz targets' random walk: each target of an AddressSanitizer build
# mutates its corpus for SECONDS (default 60) from SEED (default: a new one,
# named in the log, so that the walk can be repeated). An input that makes
# a target fail is kept in BUILD/fuzz/findings/, and printed in base64 so
# that a log alone keeps it; it belongs in fuzz/corpus/ once its fault is
# mended. Exits 1 when anything was found.
#   scripts/fuzz-walk.sh BUILD [SECONDS] [SEED]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: scripts/fuzz-walk.sh BUILD [SECONDS] [SEED]}"
seconds="${2:-60}"
seed="${3:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
findings="$build/fuzz/findings"
rm -rf "$findings"
mkdir -p "$findings"
found=0
for target in datafile drawing chart; do
    scratch="$build/fuzz/walk-$target"
    rm -rf "$scratch"
    mkdir -p "$scratch"
    echo "== fuzz walk: $target for $seconds s from seed $seed"
    (cd "$build/fuzz" && "$build/fuzz/${target}_fuzz" -seed="$seed" -max_total_time="$seconds" \
        -artifact_prefix="$findings/$target-" -print_final_stats=1 "$scratch" "$root/fuzz/corpus/$target") \
        > "$build/fuzz/walk-$target.log" 2>&1
    status=$?
    grep -E "^(Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" "$build/fuzz/walk-$target.log"
    for input in "$findings/$target-"*; do
        [ -e "$input" ] || continue
        found=1
        echo "FOUND by the $target walk from seed $seed: $input (its log: $build/fuzz/walk-$target.log)"
        echo "to repeat: $build/fuzz/${target}_fuzz $input"
        echo "in base64 (base64 -d > input):"
        base64 "$input"
    done
    if [ "$status" -ne 0 ] && ! compgen -G "$findings/$target-*" > /dev/null; then
        found=1
        echo "FOUND: the $target walk from seed $seed ended with status $status and kept no input (see its log)"
    fi
done
exit "$found"
