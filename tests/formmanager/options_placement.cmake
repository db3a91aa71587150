if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(formmanager_options_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormManagerOptionsTest.cpp
        LIBS kelbraxo_formmanager)
    kelbraxo_add_test(formmanager_placement_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormManagerPlacementTest.cpp
        LIBS kelbraxo_formmanager
        GUI)
endif()

# The placement tests again on a real X server under a window manager: there a maximised window's frame
# differs from its normal one, which no offscreen run shows.
if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_x11_test(placement_on_x11 WINDOW_MANAGER COMMAND $<TARGET_FILE:formmanager_placement_test>)
endif()
