# The whole program: from exec until its window answers later starts, and a second start's round trip.
if(KELBRAXO_BUILD_GUI AND TARGET kelbraxo)
    add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
    target_link_libraries(bench_startup PRIVATE kelbraxo_desktop_platform benchmark::benchmark)
    target_compile_definitions(bench_startup PRIVATE KELBRAXO_PROGRAM="$<TARGET_FILE:kelbraxo>")
    add_dependencies(bench_startup kelbraxo)
endif()
