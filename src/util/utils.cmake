# Utils: small text routines shared by the shell and the form manager.
add_library(kelbraxo_utils STATIC ${CMAKE_CURRENT_LIST_DIR}/Utils.cpp)
target_link_libraries(kelbraxo_utils PUBLIC kelbraxo_util)
