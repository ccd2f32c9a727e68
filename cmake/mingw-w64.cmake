# Cross build for Windows with Debian's MinGW-w64 (g++-mingw-w64-*-posix: posix threads, so that
# std::mutex is there). Included by the two toolchain files, which set RM_MINGW_TRIPLE and
# RM_WINE_LOADER. Test programs run under Wine (scripts/wine-run.sh) as ctest's emulator.
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${RM_MINGW_TRIPLE}")

set(CMAKE_C_COMPILER ${RM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime libraries linked in: the programs start under Wine with no DLL of
# MinGW's beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine's prefix and Russian locale live in RATEMEND_WINE_DIR (see scripts/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh;${RM_WINE_LOADER}")
