if(KELBRAXO_BUILD_GUI)
    add_library(kelbraxo_tasks STATIC ${CMAKE_CURRENT_LIST_DIR}/VYKThread.cpp)
    target_link_libraries(kelbraxo_tasks PUBLIC kelbraxo_desktop_platform)
endif()
