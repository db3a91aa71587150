if(KELBRAXO_BUILD_GUI)
    add_library(kelbraxo_app STATIC
        ${CMAKE_CURRENT_LIST_DIR}/VYKVariables.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VYKUtils.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VYKInput.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VYKInput.ui
        ${CMAKE_CURRENT_LIST_DIR}/VYKOptions.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VYKOptions.ui
        ${CMAKE_CURRENT_LIST_DIR}/MemoFill.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VYKMain.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VYKMain.ui)
    target_include_directories(kelbraxo_app PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kelbraxo_app PUBLIC
        kelbraxo_crypto kelbraxo_platform kelbraxo_util kelbraxo_utils kelbraxo_registry
        kelbraxo_formmanager kelbraxo_tasks Qt6::Widgets)
endif()
