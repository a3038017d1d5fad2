# The application: App (start-up and shut-down below the window), the process
# entry's pieces (message handler, QML host, tray) and the executable.
add_library(telvanta_app STATIC
    App.cpp App.h
    ItemGeometryReport.cpp ItemGeometryReport.h
    LogMessageHandler.cpp LogMessageHandler.h
    ProcessEntry.cpp ProcessEntry.h
    TrayIcon.cpp TrayIcon.h
)
target_include_directories(telvanta_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The user agent and the application's version follow the project's version.
target_compile_definitions(telvanta_app PRIVATE TELVANTA_VERSION="${PROJECT_VERSION}")
target_link_libraries(telvanta_app PUBLIC telvanta_core telvanta_video telvanta_qml Qt6::Widgets Qt6::Quick)

# The program, at the top of the build folder (scripts/run.sh starts it there).
add_executable(telvanta main.cpp)
target_link_libraries(telvanta PRIVATE telvanta_app telvanta_crash_handler)
set_target_properties(telvanta PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
