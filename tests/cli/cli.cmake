kelbraxo_add_test(cli_core_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliArgumentsTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/FailureReasonTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ProgressLineTest.cpp
    LIBS kelbraxo_cli_core)

# Drives the real binary through its standard streams and through a pseudo-terminal.
kelbraxo_add_test(cli_end_to_end_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliEndToEndTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CliSafetyTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/CliProcess.cpp
    LIBS util)
target_compile_definitions(cli_end_to_end_test PRIVATE KELBRAXO_CLI_BINARY="$<TARGET_FILE:kelbraxo-cli>"
                                                   KELBRAXO_CLI_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data/cli")
add_dependencies(cli_end_to_end_test kelbraxo-cli)
set_target_properties(cli_core_test cli_end_to_end_test PROPERTIES AUTOMOC OFF AUTOUIC OFF)
