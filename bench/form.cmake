# Benchmarks of the window on a real database (embedded engine): the goods list with 100,000
# goods (reload, tick all, memory, scrolling) and the apply run over 10,000 ticked goods, each
# against a bare loop over the client library in the same run.
add_library(rm_bareloops STATIC ${CMAKE_CURRENT_LIST_DIR}/BareLoops.cpp)
target_link_libraries(rm_bareloops PUBLIC rm_qt rm_form rm_testsupport ${CMAKE_DL_LIBS})
# The benchmarks start the tests' private server on the port after the tests' own, so that a
# benchmark and a test run can go side by side.
math(EXPR RM_BENCH_SERVER_PORT "${RM_TEST_SERVER_PORT} + 1")
target_compile_definitions(rm_bareloops PRIVATE
  RM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  RM_BENCH_SERVER_DIR="${CMAKE_BINARY_DIR}/bench-fbserver"
  RM_BENCH_SERVER_PORT=${RM_BENCH_SERVER_PORT})

foreach(bench bench_goods bench_apply)
  add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
  target_link_libraries(${bench} PRIVATE rm_bareloops rm_qt rm_form rm_testsupport)
endforeach()
target_link_libraries(bench_apply PRIVATE rm_journal)
