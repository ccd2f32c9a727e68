/* Firebird includes <Wspiapi.h>; MinGW-w64 names the header in lower case. */
#include <wspiapi.h>
