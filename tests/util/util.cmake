kelbraxo_add_test(util_text_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StringListTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UnicodeTest.cpp
    LIBS kelbraxo_util)
set_target_properties(util_text_test PROPERTIES AUTOMOC OFF AUTOUIC OFF)
