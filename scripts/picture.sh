#!/usr/bin/env bash
# Takes the picture of the encoder's property page that the README shows, as Wine draws the page of
# the 64-bit DLL.
#
#   scripts/picture.sh [PICTURE.png]   docs/encoder-page.png by default
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"

picture=$(realpath -m "${1:-$root/docs/encoder-page.png}")
install_packages "${module_packages[@]}"
build_preset win64 QVMJ2K show_page

announce "Taking the picture"
wine=("$root/scripts/wine.sh" win64)
register=("${wine[@]}" regsvr32 /s "Z:$root/build/win64/QVMJ2K.dll")
show=("${wine[@]}" "$root/build/win64/examples/show_page.exe" "Z:$picture")
with_wine win64 bash -c "${register[*]@Q} && ${show[*]@Q}"
echo "The picture: $picture"
