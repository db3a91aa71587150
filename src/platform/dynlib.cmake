# Dynamic libraries and the program's own string table.
add_library(kelbraxo_dynlib STATIC ${CMAKE_CURRENT_LIST_DIR}/DynamicLibrary.cpp ${CMAKE_CURRENT_LIST_DIR}/OwnStrings.cpp)
target_link_libraries(kelbraxo_dynlib PUBLIC kelbraxo_util ${CMAKE_DL_LIBS})
