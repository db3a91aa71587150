# The main window: time until it is shown, and a 100 MiB decryption through it against the engine alone.
if(KELBRAXO_BUILD_GUI)
    add_executable(bench_window ${CMAKE_CURRENT_LIST_DIR}/bench_window.cpp)
    target_link_libraries(bench_window PRIVATE kelbraxo_app Qt6::Widgets Qt6::Test benchmark::benchmark)
endif()
