# The desktop program: start-up order, single instance, then the main window's message loop.
if(KELBRAXO_BUILD_GUI)
    # The shell's instance decision (in kelbraxo_app) talks to a running instance through the desktop layer.
    target_link_libraries(kelbraxo_app PUBLIC kelbraxo_desktop_platform)

    add_executable(kelbraxo ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
    target_link_libraries(kelbraxo PRIVATE kelbraxo_app kelbraxo_formmanager kelbraxo_desktop_platform Qt6::Widgets)
    # The window's icon, the one the desktop shows for the program (drawn by Qt's SVG icon engine).
    qt_add_resources(kelbraxo kelbraxo_icon PREFIX "/" BASE ${PROJECT_SOURCE_DIR}/packaging
                     FILES ${PROJECT_SOURCE_DIR}/packaging/kelbraxo.svg)
endif()
