# 64-bit Windows.
set(RM_MINGW_TRIPLE x86_64-w64-mingw32)
set(RM_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
