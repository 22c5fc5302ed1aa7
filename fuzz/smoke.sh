#!/usr/bin/env bash
# One target's CTest smoke run: every seed and regression input, then a fixed-seed, fixed-count
# mutation run, so a result never depends on chance or on time. Quiet unless it fails.
#   smoke.sh TARGET CORPUS_DIR REGRESSION_DIR WORK_DIR RUNS
set -euo pipefail
target=$1 corpus=$2 regressions=$3 work=$4 runs=$5

rm -rf "$work"
mkdir -p "$work/new"
dirs=("$corpus")
[ -d "$regressions" ] && dirs+=("$regressions")

# New inputs go to the first folder, inside the build tree; the source folders are only read.
if ! "$target" -seed=1 -runs="$runs" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/new" "${dirs[@]}" > "$work/log" 2>&1; then
    tail -n 80 "$work/log"
    echo "fuzz smoke run failed: full log $work/log, failing input under $work/"
    exit 1
fi
grep -E '^stat::number_of_executed_units' "$work/log" || true
