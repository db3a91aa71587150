find_package(OpenSSL REQUIRED)

# libcrypto is the independent reference cipher of these tests only.
kelbraxo_add_test(crypto_aes_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AesStreamTest.cpp
    LIBS kelbraxo_crypto OpenSSL::Crypto)
target_include_directories(crypto_aes_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

kelbraxo_add_test(crypto_container_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ContainerStreamTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ContainerFileTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ContainerSafetyTest.cpp
    LIBS kelbraxo_crypto OpenSSL::Crypto)
target_include_directories(crypto_container_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

set_target_properties(crypto_aes_test crypto_container_test PROPERTIES AUTOMOC OFF AUTOUIC OFF)
