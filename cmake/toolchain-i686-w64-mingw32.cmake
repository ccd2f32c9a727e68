# 32-bit Windows: the primary target (a workstation's fbclient.dll is 32-bit).
set(RM_MINGW_TRIPLE i686-w64-mingw32)
set(RM_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
