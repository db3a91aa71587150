# Cost of one stored option (locked, fsync'ed rewrite of the hive) and of reading a hive.
add_executable(bench_registry ${CMAKE_CURRENT_LIST_DIR}/bench_registry.cpp)
target_link_libraries(bench_registry PRIVATE kelbraxo_registry benchmark::benchmark)
set_target_properties(bench_registry PROPERTIES AUTOMOC OFF AUTOUIC OFF)
