# shellcheck shell=bash disable=SC2034
# What the scripts share: the Debian packages, building a preset, and finding a way to run the
# Windows programs. Sourced, never run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${QVMJ2K_JOBS:-$(nproc)}
# Ninja overlaps the many small targets better than make. A build folder keeps the one it began with.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}

windows_presets=(win64 win32)
no_32_bit="this kernel cannot run 32-bit programs and QVMJ2K_WINE32_RUNNER is not set"

# Enough to build the module and run it. Wine's AVI Splitter is built on GStreamer's; without Wine's
# own fonts, the labels of the property pages do not fit their controls.
module_packages=(
    cmake make ninja-build g++ googletest g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
    mingw-w64-tools wine wine64 libwine-dev gstreamer1.0-plugins-good xvfb xauth fonts-wine
)
fuzz_packages=(cmake make g++ clang libclang-rt-14-dev)
wine32_packages=(wine32:i386 gstreamer1.0-plugins-good:i386)

announce() { printf '\n== %s\n' "$*"; }

fail() {
    echo "${0##*/}: $*" >&2
    exit 1
}

as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# install_packages PACKAGE...: installs those that are missing.
install_packages() {
    local package missing=()
    for package; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    announce "Installing ${missing[*]}"
    if [[ ${missing[*]} == *:i386* ]]; then as_root dpkg --add-architecture i386; fi
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# quietly COMMAND...: shows the command's output only if it fails.
quietly() {
    local output
    output=$("$@" 2>&1) || fail "$output"$'\n'"failed: $*"
}

# build_preset PRESET [TARGET...]
build_preset() {
    announce "Building $1"
    quietly cmake -S "$root" --preset "$1"
    quietly cmake --build "$root/build/$1" --parallel "$jobs" ${2:+--target "${@:2}"}
}

# Some kernels are built without support for 32-bit programs. Only trying one tells.
kernel_runs_32_bit() {
    local probe=$root/build/probe32
    if [[ ! -x $probe ]]; then
        mkdir -p "$root/build"
        # shellcheck disable=SC2016 # The dollar signs are the assembler's: exit(0).
        echo '.globl _start; _start: mov $1, %eax; xor %ebx, %ebx; int $0x80' |
            g++ -m32 -nostdlib -static -x assembler -o "$probe.$$" - && mv "$probe.$$" "$probe"
    fi
    ("$probe" || false) &>/dev/null
}

# can_run PRESET: whether anything here can run the programs of that Windows preset.
can_run() { [[ $1 != win32 || -n ${QVMJ2K_WINE32_RUNNER:-} ]] || kernel_runs_32_bit; }

# with_wine PRESET COMMAND...: runs the command with that preset's Wine up, on a display of its own.
with_wine() {
    if [[ $1 == win32 ]] && kernel_runs_32_bit; then install_packages "${wine32_packages[@]}"; fi
    xvfb-run --auto-servernum --server-args='-screen 0 1024x768x24 -noreset' \
        "$root/scripts/wine.sh" "$1" while-up "${@:2}"
}
