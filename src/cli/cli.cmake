# kelbraxo-cli: the command-line front end on the engine; no Qt.
add_library(kelbraxo_cli_core STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CliArguments.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ContainerPath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FailureReason.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PasswordRules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressLine.cpp)

target_include_directories(kelbraxo_cli_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
# Header-only: the target adds nothing but the include path.
find_package(CLI11 CONFIG REQUIRED)
target_link_libraries(kelbraxo_cli_core PRIVATE CLI11::CLI11)

add_executable(kelbraxo-cli
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CliCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PasswordPrompt.cpp)
target_link_libraries(kelbraxo-cli PRIVATE kelbraxo_cli_core kelbraxo_terminal kelbraxo_crypto kelbraxo_platform
                                           kelbraxo_util)
install(TARGETS kelbraxo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set_target_properties(kelbraxo_cli_core kelbraxo-cli PROPERTIES AUTOMOC OFF AUTOUIC OFF)
