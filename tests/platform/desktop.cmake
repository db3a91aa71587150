if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(test_instance_lock SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstanceLockTest.cpp
        LIBS kelbraxo_desktop_platform)
    kelbraxo_add_test(test_instance_peer SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstancePeerTest.cpp
        LIBS kelbraxo_desktop_platform GUI)
    kelbraxo_add_test(test_desktop_keystate SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyStateDesktopTest.cpp
        LIBS kelbraxo_desktop_platform GUI)

    # The same on a real X server, where Escape is read from the X keyboard state.
    find_program(XVFB_RUN xvfb-run)
    if(XVFB_RUN)
        add_test(NAME desktop_keystate_on_x11 COMMAND ${XVFB_RUN} -a $<TARGET_FILE:test_desktop_keystate>)
        set_tests_properties(desktop_keystate_on_x11 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 120)
    endif()
endif()
