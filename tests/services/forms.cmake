if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(services_forms_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormsTest.cpp
        LIBS kelbraxo_services_forms GUI)
    kelbraxo_use_language_fixtures(services_forms_test)
endif()
