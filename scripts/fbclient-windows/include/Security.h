/* Firebird includes <Security.h>; MinGW-w64 names the header in lower case. */
#include <security.h>
