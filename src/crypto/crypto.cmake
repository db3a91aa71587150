# The AES-128 cipher, the block stream transform and the container operations (no Qt).
add_library(kelbraxo_crypto STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Aes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AesHardware.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AesStream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AesTables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Container.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ContainerBatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ContainerCauses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ContainerFile.cpp)
target_include_directories(kelbraxo_crypto PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kelbraxo_crypto PUBLIC kelbraxo_platform kelbraxo_util)
set_target_properties(kelbraxo_crypto PROPERTIES AUTOMOC OFF AUTOUIC OFF)
