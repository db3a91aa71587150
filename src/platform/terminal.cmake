# Terminal questions and Ctrl-C handling for the command-line front end; POSIX only, no Qt.
add_library(kelbraxo_terminal STATIC ${CMAKE_CURRENT_LIST_DIR}/Terminal.cpp ${CMAKE_CURRENT_LIST_DIR}/Signals.cpp)
set_target_properties(kelbraxo_terminal PROPERTIES AUTOMOC OFF AUTOUIC OFF)
