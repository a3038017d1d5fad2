# Start-up of the real program beside two bare windows of the same Qt (Qt
# Quick alone, and Qt Quick Controls), on a private Xvfb.
add_executable(bare_quick_window ${CMAKE_CURRENT_SOURCE_DIR}/startup/BareQuickWindow.cpp)
target_link_libraries(bare_quick_window PRIVATE Qt6::Gui Qt6::Quick)

add_executable(bare_controls_window ${CMAKE_CURRENT_SOURCE_DIR}/startup/BareControlsWindow.cpp)
target_link_libraries(bare_controls_window PRIVATE Qt6::Gui Qt6::Quick)

add_executable(startup_bench ${CMAKE_CURRENT_SOURCE_DIR}/startup/StartupBench.cpp)
target_link_libraries(startup_bench PRIVATE x11testsupport bench_process_usage)
target_compile_definitions(startup_bench PRIVATE
    TELVANTA_EXECUTABLE="$<TARGET_FILE:telvanta>"
    TELVANTA_BARE_WINDOW="$<TARGET_FILE:bare_quick_window>"
    TELVANTA_BARE_CONTROLS_WINDOW="$<TARGET_FILE:bare_controls_window>")
add_dependencies(startup_bench telvanta bare_quick_window bare_controls_window)
