kelbraxo_add_test(formstream_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormStreamTest.cpp LIBS kelbraxo_formstream)

if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(control_table_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ControlTableTest.cpp
        LIBS kelbraxo_formmanager GUI)
    kelbraxo_use_language_fixtures(control_table_test)
endif()

if(KELBRAXO_BUILD_GUI)
    kelbraxo_add_test(program_units_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramUnitsTest.cpp
        LIBS kelbraxo_formmanager)
    kelbraxo_use_language_fixtures(program_units_test)
endif()
