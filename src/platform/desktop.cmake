# The desktop half of the platform layer: Qt and X11 live here, never in the engine's kelbraxo_platform.
if(KELBRAXO_BUILD_GUI)
    find_package(X11 REQUIRED)
    add_library(kelbraxo_desktop_platform STATIC
        ${CMAKE_CURRENT_LIST_DIR}/Event.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Thread.cpp
        ${CMAKE_CURRENT_LIST_DIR}/InstanceLock.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PeerWire.cpp
        ${CMAKE_CURRENT_LIST_DIR}/InstancePeerServer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/InstancePeerClient.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KeyStateFilter.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KeyStateX11.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TerminationRequest.cpp)
    target_include_directories(kelbraxo_desktop_platform PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kelbraxo_desktop_platform PUBLIC kelbraxo_platform Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network X11::X11)
endif()
