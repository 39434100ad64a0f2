# Cross-builds for Windows with MinGW-w64. MINGW_PROCESSOR is i686 or x86_64.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MINGW_PROCESSOR)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MINGW_PROCESSOR})
set(CMAKE_C_COMPILER ${MINGW_PROCESSOR}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PROCESSOR}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PROCESSOR}-w64-mingw32-windres)

# Tests run in a Wine prefix of the project's own.
if(MINGW_PROCESSOR STREQUAL "i686")
    set(wine_architecture win32)
else()
    set(wine_architecture win64)
endif()
cmake_path(SET wine_script NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_script} ${wine_architecture}
    CACHE STRING "The command that runs a Windows program")

# MinGW does not align the stack to the 32 bytes that spilled AVX registers would need.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
if(MINGW_PROCESSOR STREQUAL "i686")
    # A host's threads call in with stacks aligned to four bytes only.
    string(APPEND CMAKE_CXX_FLAGS_INIT " -msse2 -mfpmath=sse -mincoming-stack-boundary=2")
endif()

# With the runtime linked in, a module imports system libraries only.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
