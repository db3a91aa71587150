if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(test_vykthread SOURCES ${CMAKE_CURRENT_LIST_DIR}/VYKThreadTest.cpp LIBS kelbraxo_tasks GUI)
endif()
