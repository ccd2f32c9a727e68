# What the build takes from outside: GoogleTest and the Firebird client's headers.

# GoogleTest. The cross build for Windows compiles it from Debian's source (package googletest);
# elsewhere the installed one is used. A native Windows build without it builds no tests.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(RATEMEND_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source for the cross build")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${RATEMEND_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(RATEMEND_TESTS ON)
elseif(WIN32)
  find_package(GTest)
  set(RATEMEND_TESTS ${GTest_FOUND})
else()
  find_package(GTest REQUIRED)
  set(RATEMEND_TESTS ON)
endif()

# firebird/Interface.h and ibase.h. The client library itself is loaded at run time, so only the
# headers are needed. On Windows: the include folder of a Firebird 3 installation. The cross
# build uses Debian's firebird-dev headers (the same for every platform) from a folder of their
# own, without the rest of the build machine's /usr/include.
set(RATEMEND_FIREBIRD_INCLUDE_DIR "" CACHE PATH "Folder holding firebird/Interface.h and ibase.h")
if(NOT RATEMEND_FIREBIRD_INCLUDE_DIR AND WIN32 AND CMAKE_CROSSCOMPILING)
  set(dir ${CMAKE_BINARY_DIR}/firebird-include)
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK /usr/include/firebird ${dir}/firebird SYMBOLIC)
  file(CREATE_LINK /usr/include/ibase.h ${dir}/ibase.h SYMBOLIC)
  set(RATEMEND_FIREBIRD_INCLUDE_DIR ${dir} CACHE PATH "" FORCE)
endif()
