# Cipher speed, file encryption as the window calls it, and decryption's peak memory.
add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/bench_engine.cpp)
target_link_libraries(bench_engine PRIVATE kelbraxo_crypto benchmark::benchmark)
set_target_properties(bench_engine PROPERTIES AUTOMOC OFF AUTOUIC OFF)
