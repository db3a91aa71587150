if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(test_instance_lock SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstanceLockTest.cpp
        LIBS kelbraxo_desktop_platform)
    kelbraxo_add_test(test_instance_peer SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstancePeerTest.cpp
        LIBS kelbraxo_desktop_platform GUI)
endif()
