# TStringList and the UTF-8/UTF-16 conversions (no Qt).
add_library(kelbraxo_util STATIC
    ${CMAKE_CURRENT_LIST_DIR}/StringList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StringListLoad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Unicode.cpp)
target_include_directories(kelbraxo_util PUBLIC ${PROJECT_SOURCE_DIR}/src)
# Loading text reads streams and decodes Windows-1252; both static libraries name each other.
target_link_libraries(kelbraxo_util PUBLIC kelbraxo_platform)
set_target_properties(kelbraxo_util PROPERTIES AUTOMOC OFF AUTOUIC OFF)
