#!/usr/bin/env bash
# Sets the single-frame times of the native, 64-bit and 32-bit builds side by side. The builds take
# turns, several times, and each row keeps its best time, so that all three meet the same load.
#
#   bench/compare_builds.sh [TURNS [FRAME...]]   after scripts/test.sh native win64 win32
#
# It stops if the builds' outputs differ.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
turns=${1:-5}
shift || true
builds=(native win64 win32)
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT

run() {
    if [[ $1 == native ]]; then
        "$root/build/native/bench/codec_frame_times" 2 "${@:2}"
    else
        "$root/scripts/wine.sh" "$1" "$root/build/$1/bench/codec_frame_times.exe" 2 "${@:2}"
    fi
}

for ((turn = 0; turn < turns; ++turn)); do
    for build in "${builds[@]}"; do
        run "$build" "$@" | tr -d "\r" >"$output/turn"
        ((turn)) || head -n 1 "$output/turn"
        tail -n +3 "$output/turn" >>"$output/$build"
    done
done
rm "$output/turn"

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; best of $turns turns, ms"
# A row: the job's three words, then ms, heap MB, bytes and digest.
awk -v builds="${builds[*]}" '
    BEGIN { count = split(builds, name, " ") }
    FNR == 1 { ++file }
    {
        job = $1 " " $2 " " $3
        if (!(job in seen)) { seen[job] = 1; order[++jobs] = job }
        key = job SUBSEP file
        if (!(key in best) || $4 < best[key]) best[key] = $4
        if (file == 1) { heap[job] = $5; digest[job] = $7 }
        else if ($7 != digest[job]) { print "the builds differ in " job > "/dev/stderr"; failed = 1 }
    }
    END {
        printf "%-22s %9s %9s %9s %8s %8s %8s\n", "job", name[1], name[2], name[3], "64/nat",
               "32/64", "heap MB"
        for (i = 1; i <= jobs; ++i) {
            job = order[i]
            n = best[job SUBSEP 1]; w64 = best[job SUBSEP 2]; w32 = best[job SUBSEP 3]
            printf "%-22s %9.2f %9.2f %9.2f %8.3f %8.3f %8.2f\n", job, n, w64, w32, w64 / n,
                   w32 / w64, heap[job]
        }
        exit failed
    }' "$output/native" "$output/win64" "$output/win32"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
