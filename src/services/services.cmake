# Language and user services: library loader, resource strings, language selection, current user.
add_library(kelbraxo_services STATIC
    ${CMAKE_CURRENT_LIST_DIR}/LibraryManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResourceManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LanguageManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserManager.cpp)
target_link_libraries(kelbraxo_services PUBLIC kelbraxo_dynlib kelbraxo_platform)

if(KELBRAXO_BUILD_GUI)
    # The Tag-driven form walks and the mapping of widgets to component kinds.
    add_library(kelbraxo_services_forms STATIC
        ${CMAKE_CURRENT_LIST_DIR}/FormComponents.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LanguageManagerForms.cpp
        ${CMAKE_CURRENT_LIST_DIR}/UserManagerForms.cpp)
    target_link_libraries(kelbraxo_services_forms PUBLIC kelbraxo_services Qt6::Widgets)
endif()
