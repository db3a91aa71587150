# Registry stand-in: typed keys and values kept in .reg hive files under the XDG config folders.
add_library(kelbraxo_registry STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryHive.cpp)
