# The form-stored control table value, readable without Qt.
add_library(kelbraxo_formstream STATIC ${CMAKE_CURRENT_LIST_DIR}/FormStream.cpp)
target_link_libraries(kelbraxo_formstream PUBLIC kelbraxo_util kelbraxo_platform)
set_target_properties(kelbraxo_formstream PROPERTIES AUTOMOC OFF)
