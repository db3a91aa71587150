kelbraxo_add_test(utils_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/UtilsTest.cpp LIBS kelbraxo_utils)
