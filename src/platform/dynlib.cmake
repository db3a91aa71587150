# Dynamic libraries and the program's own string table.
add_library(kelbraxo_dynlib STATIC ${CMAKE_CURRENT_LIST_DIR}/DynamicLibrary.cpp ${CMAKE_CURRENT_LIST_DIR}/OwnStrings.cpp)
target_link_libraries(kelbraxo_dynlib PUBLIC kelbraxo_util ${CMAKE_DL_LIBS})
target_compile_definitions(kelbraxo_dynlib PRIVATE
    KELBRAXO_PRIVATE_LIBRARY_FOLDER="${CMAKE_INSTALL_PREFIX}/${KELBRAXO_INSTALL_PRIVATE_LIBDIR}")
