if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(test_vykutils GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestVYKUtils.cpp LIBS kelbraxo_app)
    kelbraxo_add_test(test_vykinput GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestVYKInput.cpp LIBS kelbraxo_app)
    kelbraxo_add_test(test_vykoptions GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestVYKOptions.cpp LIBS kelbraxo_app)
    kelbraxo_add_test(test_vykmain GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestVYKMain.cpp LIBS kelbraxo_app)
    kelbraxo_add_test(test_vykmain_runs GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestVYKMainRuns.cpp LIBS kelbraxo_app)
    # The same runs on a real X server under a window manager, where focus and activation are real.
    kelbraxo_add_x11_test(vykmain_runs_on_x11 WINDOW_MANAGER COMMAND $<TARGET_FILE:test_vykmain_runs>)
    # The window manager's close box; only an X server with a manager has one.
    add_executable(main_close_box_on_x11_test ${CMAKE_CURRENT_LIST_DIR}/MainCloseBoxOnX11Test.cpp)
    target_link_libraries(main_close_box_on_x11_test PRIVATE
        kelbraxo_app kelbraxo_test_support kelbraxo_gui_test_main GTest::gtest GTest::gmock)
    kelbraxo_add_x11_test(main_close_box_on_x11 WINDOW_MANAGER COMMAND $<TARGET_FILE:main_close_box_on_x11_test>)
endif()
