/* Firebird includes <Winsock2.h>; MinGW-w64 names the header in lower case. */
#include <winsock2.h>
