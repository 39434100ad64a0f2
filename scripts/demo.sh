#!/usr/bin/env bash
# Installs the missing Debian packages, builds QVMJ2K.dll for 32- and 64-bit Windows, registers it in
# a private Wine prefix and sends a clip through its encoder and decoder.
#
#   scripts/demo.sh [win32|win64] [CLIP.avi]   by default the 64-bit DLL and a generated clip
#
# QVMJ2K_RATIO   the compression ratio, 55 by default; 1 is lossless
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"

preset=win64
if [[ ${1:-} == win32 || ${1:-} == win64 ]]; then
    preset=$1
    shift
fi
clip=()
if (($#)); then
    [[ -f $1 ]] || fail "no such file: $1"
    clip=("Z:$(realpath "$1")")
fi

install_packages "${module_packages[@]}"
can_run "$preset" || fail "$no_32_bit"
for each in "${windows_presets[@]}"; do build_preset "$each" QVMJ2K round_trip; done

announce "Running the example with the $preset DLL"
mkdir -p "$root/build/demo"
cd "$root/build/demo"
wine=("$root/scripts/wine.sh" "$preset")
register=("${wine[@]}" regsvr32 /s "Z:$root/build/$preset/QVMJ2K.dll")
example=("${wine[@]}" "../$preset/examples/round_trip.exe" "${QVMJ2K_RATIO:-55}" "${clip[@]}")
with_wine "$preset" bash -c "${register[*]@Q} && ${example[*]@Q}"

echo
echo "The first frame: build/demo/before.bmp and after.bmp"
echo "The DLL for Windows: build/win32/QVMJ2K.dll; for 64-bit hosts, build/win64/QVMJ2K.dll"
