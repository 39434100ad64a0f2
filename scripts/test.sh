#!/usr/bin/env bash
# Installs the missing Debian packages, checks the formatting, then builds and tests every preset.
#
#   scripts/test.sh [format|PRESET...]   with names, only those steps
#
# QVMJ2K_WINE32_RUNNER   runs the 32-bit tests where the kernel cannot (see wine.sh)
# QVMJ2K_REQUIRE_WIN32   when set, it is a failure if the 32-bit tests cannot run
# QVMJ2K_JOBS            parallel jobs; by default one for each processor
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"

host_presets=(native sanitize thread fuzz)
test_packages=(
    "${fuzz_packages[@]}" clang-format lld libgtest-dev libbenchmark-dev libjxl-testdata zlib1g-dev
)

summary=()

check_format() {
    announce "Checking the formatting"
    find "$root" -path "$root/build" -prune -o \( -name '*.h' -o -name '*.cpp' \) -print0 |
        xargs -0 -n 16 -P "$jobs" clang-format --dry-run -Werror
    summary+=("format: clean")
}

# run_ctest PRESET ARGUMENT...: ctest on that preset's tests, under Wine where they need it.
run_ctest() {
    local ctest=(ctest --test-dir "$root/build/$1" --parallel "$jobs" --timeout 300
        --output-on-failure --build-config Whole "${@:2}")
    if [[ " ${windows_presets[*]} " != *" $1 "* ]]; then "${ctest[@]}"; else with_wine "$1" "${ctest[@]}"; fi
}

test_preset() {
    build_preset "$1"
    if [[ " ${windows_presets[*]} " == *" $1 "* ]] && ! can_run "$1"; then
        [[ -z ${QVMJ2K_REQUIRE_WIN32:-} ]] || fail "$no_32_bit"
        summary+=("$1: built, but its tests were NOT RUN: $no_32_bit")
        return
    fi
    # Each test alone, then each test program whole, as it is run by hand. Apart, since a program's
    # tests and the program itself use the same files.
    announce "Testing $1"
    run_ctest "$1" --label-exclude whole --no-tests=error
    announce "Testing $1: each program whole"
    run_ctest "$1" --label-regex whole --no-tests=ignore
    summary+=("$1: all tests passed")
}

(($#)) || set -- format "${host_presets[@]}" "${windows_presets[@]}"
install_packages "${module_packages[@]}" "${test_packages[@]}"
for step; do
    if [[ $step == format ]]; then check_format; else test_preset "$step"; fi
done

announce "Done in $SECONDS s"
printf '%s\n' "${summary[@]}"
