# kelbraxo_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI])
# One test program per unit; GUI tests run offscreen.
include(GoogleTest)
find_package(GTest REQUIRED)

function(kelbraxo_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelbraxo_test_support GTest::gtest GTest::gmock)
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE kelbraxo_gui_test_main)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "KELBRAXO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
                   TIMEOUT 300)
    # Also compiled in, for tests started by hand outside CTest. GUI programs default to offscreen.
    target_compile_definitions(${name} PRIVATE KELBRAXO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# kelbraxo_add_x11_test(<name> [WINDOW_MANAGER] COMMAND <program> [arguments...])
# Runs the command on an X server of its own (chosen atomically, so such tests may run side by side),
# under openbox with WINDOW_MANAGER. Without an X server the test fails with a message; it never skips.
function(kelbraxo_add_x11_test name)
    cmake_parse_arguments(ARG "WINDOW_MANAGER" "" "COMMAND" ${ARGN})
    set(runner ${PROJECT_SOURCE_DIR}/tests/support/run-on-x-server.sh)
    if(ARG_WINDOW_MANAGER)
        list(APPEND runner --window-manager)
    endif()
    add_test(NAME ${name} COMMAND ${runner} ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;KELBRAXO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
        LABELS x11
        TIMEOUT 180)
endfunction()
