kelbraxo_add_test(registry_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegistryTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RegistryHiveFileTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RegistryConcurrencyTest.cpp
    LIBS kelbraxo_registry)
