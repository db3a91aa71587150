if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(formmanager_options_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormManagerOptionsTest.cpp
        LIBS kelbraxo_formmanager)
    kelbraxo_add_test(formmanager_placement_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormManagerPlacementTest.cpp
        LIBS kelbraxo_formmanager
        GUI)
endif()

# The placement tests again on a real X server, under a window manager when one is installed: there a maximised
# window's frame differs from its normal one, which no offscreen run shows.
if(KELBRAXO_BUILD_GUI)
    find_program(XVFB_RUN xvfb-run)
    find_program(KELBRAXO_WINDOW_MANAGER NAMES openbox)
    if(XVFB_RUN)
        set(_placement_on_x11 $<TARGET_FILE:formmanager_placement_test>)
        if(KELBRAXO_WINDOW_MANAGER)
            set(_placement_on_x11 ${CMAKE_CURRENT_LIST_DIR}/run-with-window-manager.sh ${KELBRAXO_WINDOW_MANAGER}
                ${_placement_on_x11})
        endif()
        add_test(NAME placement_on_x11 COMMAND ${XVFB_RUN} -a ${_placement_on_x11})
        set_tests_properties(placement_on_x11 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 120)
    endif()
endif()
