# TFormManager: option store and window placement here; the control table's sources are added to the
# same target from a later fragment with target_sources(kelbraxo_formmanager PRIVATE ...).
if(KELBRAXO_BUILD_GUI)
    set(KELBRAXO_FORMMANAGER_SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/FormManager.h
        ${CMAKE_CURRENT_LIST_DIR}/FormManagerOptions.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FormManagerPlacement.cpp)
    add_library(kelbraxo_formmanager STATIC ${KELBRAXO_FORMMANAGER_SOURCES})
    target_link_libraries(kelbraxo_formmanager PUBLIC Qt6::Widgets kelbraxo_registry kelbraxo_placement)
endif()
