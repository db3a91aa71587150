# Start-up with the real program: a second start against a running first instance.
if(KELBRAXO_BUILD_GUI AND TARGET kelbraxo)
    kelbraxo_add_test(test_startup_processes GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupProcessTest.cpp
        LIBS kelbraxo_desktop_platform)
    target_compile_definitions(test_startup_processes PRIVATE KELBRAXO_PROGRAM="$<TARGET_FILE:kelbraxo>")
    add_dependencies(test_startup_processes kelbraxo)
endif()

# The same hand-off into a real main window that asks for the password.
if(KELBRAXO_BUILD_GUI AND TARGET kelbraxo AND TARGET kelbraxo_app)
    kelbraxo_add_test(test_startup_handoff_window GUI
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupHandOffWindowTest.cpp
        LIBS kelbraxo_app kelbraxo_crypto kelbraxo_desktop_platform)
    target_compile_definitions(test_startup_handoff_window PRIVATE KELBRAXO_PROGRAM="$<TARGET_FILE:kelbraxo>")
    add_dependencies(test_startup_handoff_window kelbraxo)
endif()

# Both programs on a real X server once, where the window is really raised and activated.
if(TARGET test_startup_processes)
    kelbraxo_add_x11_test(startup_two_programs_on_x11
        COMMAND $<TARGET_FILE:test_startup_processes> --gtest_filter=TTwoPrograms.SecondStart*)
endif()
