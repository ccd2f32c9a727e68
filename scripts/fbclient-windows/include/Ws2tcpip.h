/* Firebird includes <Ws2tcpip.h>; MinGW-w64 names the header in lower case. */
#include <ws2tcpip.h>
