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

test_preset() {
    # Each test alone, and each test program whole, as it is run by hand.
    local ctest=(ctest --test-dir "$root/build/$1" --parallel "$jobs" --timeout 300
        --output-on-failure --no-tests=error --build-config Whole)
    build_preset "$1"
    announce "Testing $1"
    if [[ " ${windows_presets[*]} " != *" $1 "* ]]; then
        "${ctest[@]}"
    elif can_run "$1"; then
        with_wine "$1" "${ctest[@]}"
    else
        [[ -z ${QVMJ2K_REQUIRE_WIN32:-} ]] || fail "$no_32_bit"
        summary+=("$1: built, but its tests were NOT RUN: $no_32_bit")
        return
    fi
    summary+=("$1: all tests passed")
}

(($#)) || set -- format "${host_presets[@]}" "${windows_presets[@]}"
install_packages "${module_packages[@]}" "${test_packages[@]}"
for step; do
    if [[ $step == format ]]; then check_format; else test_preset "$step"; fi
done

announce "Done in $SECONDS s"
printf '%s\n' "${summary[@]}"
