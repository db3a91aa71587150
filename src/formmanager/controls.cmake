# The form-stored control table value, readable without Qt.
add_library(kelbraxo_formstream STATIC ${CMAKE_CURRENT_LIST_DIR}/FormStream.cpp)
target_link_libraries(kelbraxo_formstream PUBLIC kelbraxo_util kelbraxo_platform)
set_target_properties(kelbraxo_formstream PROPERTIES AUTOMOC OFF)

# The control table joins the form manager's library, which a fragment later in name order creates;
# so the sources are added once this folder has been read.
set(KELBRAXO_CONTROLS_DIR ${CMAKE_CURRENT_LIST_DIR})
function(kelbraxo_add_control_table)
    if(NOT TARGET kelbraxo_formmanager)
        return()
    endif()
    target_sources(kelbraxo_formmanager PRIVATE
        ${KELBRAXO_CONTROLS_DIR}/ControlTable.h
        ${KELBRAXO_CONTROLS_DIR}/FormManagerChain.cpp
        ${KELBRAXO_CONTROLS_DIR}/FormManagerControls.cpp
        ${KELBRAXO_CONTROLS_DIR}/FormManagerLanguage.cpp
        ${KELBRAXO_CONTROLS_DIR}/ProgramUnits.cpp)
    target_link_libraries(kelbraxo_formmanager PUBLIC kelbraxo_formstream kelbraxo_services_forms kelbraxo_utils)
endfunction()
cmake_language(DEFER CALL kelbraxo_add_control_table)
