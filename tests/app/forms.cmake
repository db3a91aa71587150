if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(test_vykutils GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestVYKUtils.cpp LIBS kelbraxo_app)
    kelbraxo_add_test(test_vykinput GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestVYKInput.cpp LIBS kelbraxo_app)
    kelbraxo_add_test(test_vykoptions GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestVYKOptions.cpp LIBS kelbraxo_app)
    kelbraxo_add_test(test_vykmain GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestVYKMain.cpp LIBS kelbraxo_app)
endif()

# The dialogs again under a window manager, where activation, focus and minimising are real.
if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_x11_test(vykinput_on_x11 WINDOW_MANAGER COMMAND $<TARGET_FILE:test_vykinput>)
    kelbraxo_add_x11_test(vykoptions_on_x11 WINDOW_MANAGER COMMAND $<TARGET_FILE:test_vykoptions>)
endif()
