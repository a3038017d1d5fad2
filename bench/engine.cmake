# Call set-up through the engine against bare pjsua, with resident memory.
add_executable(call_setup_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine/CallSetupBench.cpp)
target_link_libraries(call_setup_bench PRIVATE testsupport)
