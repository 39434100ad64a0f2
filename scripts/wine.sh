#!/usr/bin/env bash
# Runs Windows programs in a Wine prefix of the project's own, never in the user's.
#
#   scripts/wine.sh win32|win64 PROGRAM.exe [ARGUMENT...]   run one program
#   scripts/wine.sh win32|win64 while-up COMMAND...         start Wine, run a command, stop Wine
#
# Where the kernel cannot run 32-bit code, win32 goes to the program named in QVMJ2K_WINE32_RUNNER.
# It keeps a prefix of its own and is called as `own_wine` below is.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"

(($# >= 2)) || fail "usage: wine.sh win32|win64 PROGRAM.exe [ARGUMENT...]"
preset=$1
shift

own_wine() {
    export WINEPREFIX=$root/build/wine-$preset WINEARCH=$preset WINEDEBUG=${WINEDEBUG:--all}
    # No offer of Mono or Gecko, no menu entries, no debugger that waits, no search for sound cards.
    export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe,winedbg.exe,winealsa.drv=d'
    export GST_REGISTRY=$WINEPREFIX/gstreamer-registry.bin
    case $1 in
    setup) mkdir -p "$WINEPREFIX" ;;
    start) { wineserver --persistent && wine wineboot; } </dev/null &>/dev/null ;;
    stop) wineserver --kill && wineserver --wait ;;
    *) mkdir -p "$WINEPREFIX" && exec wine "$@" ;;
    esac
}

runner=own_wine
if [[ $preset == win32 ]] && ! kernel_runs_32_bit; then
    runner=${QVMJ2K_WINE32_RUNNER:?$no_32_bit}
fi

# Wine looks for the fonts of Debian's fonts-wine in the prefix only, whichever runs it. Without
# them the labels of the property pages do not fit their controls.
link_fonts() {
    local folder
    folder=$("$runner" winepath -u 'C:\windows\Fonts' 2>/dev/null | tr -d '\r' | tail -n 1) || return 0
    if [[ -d $folder ]]; then ln -sf /usr/share/wine/fonts/* "$folder/"; fi
}

if [[ $1 == while-up ]]; then
    trap '"$runner" stop || true' EXIT
    "$runner" setup
    # A prefix whose registry was cut short, by a Wine server that ended while it saved, starts no
    # program at all.
    "$runner" start || fail "Wine did not start for $preset; remove its prefix to make a new one"
    link_fonts
    "${@:2}"
elif [[ -n ${CTEST_INTERACTIVE_DEBUG_MODE:-} ]]; then
    # Wine's background processes inherit a test's output, and ctest would wait for them to close it.
    output=$(mktemp)
    trap 'cat "$output"; rm -f "$output"' EXIT
    ("$runner" "$@" &>"$output")
else
    # Under load, Wine now and then fails to start a program at all, and says so where the program
    # would have written first. That program never ran, so it runs again, once.
    output=$(mktemp)
    trap 'rm -f "$output"' EXIT
    set +e
    "$runner" "$@" | tee "$output"
    status=${PIPESTATUS[0]}
    set -e
    if ((status != 0)) && head -n 1 "$output" | grep -q '^Application could not be started' &&
        grep -q '^ShellExecuteEx failed' "$output"; then
        echo "wine.sh: Wine did not start $1; starting it again" >&2
        status=0
        "$runner" "$@" || status=$?
    fi
    exit "$status"
fi
