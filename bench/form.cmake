# Benchmarks of the window on a real database (embedded engine): the goods list with 100,000
# goods (reload, tick all, memory, scrolling) and the apply run over 10,000 ticked goods, each
# against a bare loop over the client library in the same run, on the real Qt window.
foreach(bench bench_goods bench_apply)
  add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
  target_link_libraries(${bench} PRIVATE rm_benchloops rm_qt rm_form rm_testsupport)
endforeach()
target_link_libraries(bench_apply PRIVATE rm_journal rm_cli)
