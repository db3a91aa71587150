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

# kelbraxo_add_wayland_test(<name> COMMAND <program> [arguments...])
# Runs the command natively on a headless Wayland compositor of its own (sway, with wtype for keys),
# labelled "wayland" so that the test command runs these in a leg of their own. Without the compositor
# the test fails with a message; it never skips.
function(kelbraxo_add_wayland_test name)
    cmake_parse_arguments(ARG "" "" "COMMAND" ${ARGN})
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-on-wayland.sh ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "KELBRAXO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
        LABELS wayland
        TIMEOUT 120)
endfunction()

# Language libraries for tests, placed beside the test programs that look them up by bare name.
set(KELBRAXO_LANGUAGE_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/languages)
set(KELBRAXO_LANGUAGE_FIXTURES kelbraxo_fixture_lgeng kelbraxo_fixture_lgger kelbraxo_fixture_lgfre
                               kelbraxo_fixture_lgita)

# kelbraxo_language_fixture(<target> <file name> <source> [definitions...])
function(kelbraxo_language_fixture target name source)
    add_library(${target} MODULE ${source})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${name}
        PREFIX ""
        SUFFIX ".so"
        CXX_VISIBILITY_PRESET hidden
        LIBRARY_OUTPUT_DIRECTORY ${KELBRAXO_LANGUAGE_FIXTURE_DIR})
    target_compile_definitions(${target} PRIVATE ${ARGN})
endfunction()

# A test program that finds the fixtures by bare name: built into their folder.
function(kelbraxo_use_language_fixtures test)
    set_target_properties(${test} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELBRAXO_LANGUAGE_FIXTURE_DIR})
    add_dependencies(${test} ${KELBRAXO_LANGUAGE_FIXTURES})
    target_compile_definitions(${test} PRIVATE KELBRAXO_LANGUAGE_FIXTURE_DIR="${KELBRAXO_LANGUAGE_FIXTURE_DIR}")
endfunction()
