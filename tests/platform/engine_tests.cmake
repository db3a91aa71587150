kelbraxo_add_test(platform_engine_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnsiCodePageTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/FileStreamTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/KeyStateTest.cpp
    LIBS kelbraxo_platform)
set_target_properties(platform_engine_test PROPERTIES AUTOMOC OFF AUTOUIC OFF)
