# Streams, files, the ANSI code page and the key-state hook (no Qt).
add_library(kelbraxo_platform STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AnsiCodePage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AtomicFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileStream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileSystem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeyState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MemoryStream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessProtection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SecureWipe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Stream.cpp)
target_include_directories(kelbraxo_platform PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kelbraxo_platform PUBLIC kelbraxo_util)
set_target_properties(kelbraxo_platform PROPERTIES AUTOMOC OFF AUTOUIC OFF)
