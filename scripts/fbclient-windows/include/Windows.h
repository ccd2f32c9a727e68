/* Firebird includes <Windows.h>; MinGW-w64 names the header in lower case. */
#include <windows.h>
