if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(test_instance_lock SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstanceLockTest.cpp
        LIBS kelbraxo_desktop_platform)
    kelbraxo_add_test(test_instance_peer SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstancePeerTest.cpp
        LIBS kelbraxo_desktop_platform GUI)
    kelbraxo_add_test(test_desktop_keystate SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyStateDesktopTest.cpp
        LIBS kelbraxo_desktop_platform GUI)

    # The same on a real X server, where Escape is read from the X keyboard state.
    kelbraxo_add_x11_test(desktop_keystate_on_x11 COMMAND $<TARGET_FILE:test_desktop_keystate>)
endif()
