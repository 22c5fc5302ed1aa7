#!/usr/bin/env bash
# `make fuzz`: runs every target of a fuzz build for SECONDS each, PARALLEL at a time. Each target
# keeps a growing corpus in the build tree (seeded from fuzz/corpus/<name>/); crashes, hangs and
# sanitizer reports land in BUILD/fuzz/artifacts/<name>/.
#   run.sh BUILD_DIR SECONDS PARALLEL [TARGET_NAME...]
set -uo pipefail
build=$1 seconds=$2 parallel=$3
shift 3
src=$(cd "$(dirname "$0")" && pwd)
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for f in "$src"/fuzz_*.cpp; do n=$(basename "$f" .cpp); names+=("${n#fuzz_}"); done
fi

one() {
    local name=$1 dir="$build/fuzz/run/$1"
    mkdir -p "$dir/corpus" "$build/fuzz/artifacts/$name"
    local extra=() opts=()
    [ -d "$src/regressions/$name" ] && extra+=("$src/regressions/$name")
    # Loaders whose bounds only inputs of a megabyte reach: packed pictures, fonts, tiled images.
    case "$name" in dex|dibfont|fontpackage|tiled) opts+=(-max_len=1048576) ;; esac
    "$build/fuzz/fuzz_$name" "${opts[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz/artifacts/$name/" \
        "$dir/corpus" "$src/corpus/$name" "${extra[@]}" > "$dir/log" 2>&1
    local rc=$?
    printf '%-14s %s  %s\n' "$name" "$([ $rc = 0 ] && echo ok || echo FAILED)" \
        "$(grep -E '^stat::number_of_executed_units' "$dir/log" | cut -d: -f4 | tr -d ' ') runs"
    return $rc
}
# The settings of the CTest runs (cmake/Sanitizers.cmake), unless the caller has its own.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$src/../tests/sanitizer/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export -f one
export build src seconds
printf '%s\n' "${names[@]}" | xargs -P "$parallel" -I{} bash -c 'one {}'
rc=$?
found=$(find "$build/fuzz/artifacts" -type f | head -50)
[ -n "$found" ] && { echo "Inputs that failed:"; echo "$found"; }
exit $rc
