#!/usr/bin/env bash
# Builds the fuzz targets and runs one after the other, each on several processors.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]   by default 60 seconds for each of the three
#
# The corpora grow in build/fuzz/corpus/TARGET, and inputs that show a fault go to
# build/fuzz/findings. Once the fault is mended, such an input belongs in fuzz/regressions/TARGET.
#
# QVMJ2K_JOBS   processes for each target; by default one for each processor
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"

seconds=${1:-60}
targets=("${@:2}")
((${#targets[@]})) || targets=(decode round_trip header_boxes)

# The time limit allows for the instrumentation, which slows the codec some thirty times.
limits=(-max_len=65536 -len_control=100 -timeout=60 -malloc_limit_mb=256 -rss_limit_mb=2048)

# fuzz TARGET: prints its figures, or fails with the end of the log that shows a finding.
fuzz() {
    local options=("${limits[@]}" "-max_total_time=$seconds" "-seed_inputs=@fuzz/$1.seeds"
        "-artifact_prefix=findings/$1-" -entropic_scale_per_exec_time=1 -print_final_stats=1)
    [[ ! -f $root/fuzz/$1.dict ]] || options+=("-dict=$root/fuzz/$1.dict")
    mkdir -p "corpus/$1" findings logs
    rm -f "logs/$1"-*.log

    local job workers=() start=$SECONDS failed=
    for ((job = 0; job < jobs; ++job)); do
        "./fuzz/$1_fuzzer" "${options[@]}" "corpus/$1" &>"logs/$1-$job.log" &
        workers+=($!)
    done
    for job in "${!workers[@]}"; do wait "${workers[job]}" || failed=logs/$1-$job.log; done
    [[ -z $failed ]] || fail "$(tail -n 60 "$failed")"$'\n'"a finding: see $PWD/$failed"

    local executions
    executions=$(awk '/^stat::number_of_executed_units/ { n += $2 } END { printf "%.0f", n }' \
        "logs/$1"-*.log)
    echo "$1: $executions executions in $((SECONDS - start)) s by $jobs processes, no finding"
}

install_packages "${fuzz_packages[@]}"
build_preset fuzz
cd "$root/build/fuzz"
for target in "${targets[@]}"; do
    announce "Fuzzing $target"
    fuzz "$target"
done
