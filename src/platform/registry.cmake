# Registry stand-in: typed keys and values kept in .reg hive files under the XDG config folders.
add_library(kelbraxo_registry STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryHive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryText.cpp)
target_include_directories(kelbraxo_registry PUBLIC ${PROJECT_SOURCE_DIR}/src)

# Window placement record on Qt's top-level widgets.
if(KELBRAXO_BUILD_GUI)
    add_library(kelbraxo_placement STATIC ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.cpp)
    target_link_libraries(kelbraxo_placement PUBLIC Qt6::Widgets)
    target_include_directories(kelbraxo_placement PUBLIC ${PROJECT_SOURCE_DIR}/src)
endif()
