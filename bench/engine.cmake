# Call set-up through the engine beside bare pjsua: timing and memory per call.
add_executable(call_setup_bench
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/CallSetupBench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/CallRun.cpp ${CMAKE_CURRENT_SOURCE_DIR}/engine/CallRun.h
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/EngineSide.cpp ${CMAKE_CURRENT_SOURCE_DIR}/engine/BareSide.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/Sides.h
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/StackDescription.cpp ${CMAKE_CURRENT_SOURCE_DIR}/engine/StackDescription.h)
target_link_libraries(call_setup_bench PRIVATE testsupport)
