if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(formmanager_options_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormManagerOptionsTest.cpp
        LIBS kelbraxo_formmanager)
    kelbraxo_add_test(formmanager_placement_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormManagerPlacementTest.cpp
        LIBS kelbraxo_formmanager
        GUI)
endif()
