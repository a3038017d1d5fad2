# The real program through a hundred calls on a private Xvfb, driven with
# real clicks, beside pjproject's pjsua sample app doing the same calls.
find_program(TELVANTA_XDOTOOL xdotool REQUIRED)
add_executable(app_call_bench
    ${CMAKE_CURRENT_SOURCE_DIR}/calls/AppCallBench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/calls/Caller.h
    ${CMAKE_CURRENT_SOURCE_DIR}/calls/LogFollower.cpp ${CMAKE_CURRENT_SOURCE_DIR}/calls/LogFollower.h
    ${CMAKE_CURRENT_SOURCE_DIR}/calls/SampleAppCaller.cpp ${CMAKE_CURRENT_SOURCE_DIR}/calls/SampleAppCaller.h
    ${CMAKE_CURRENT_SOURCE_DIR}/calls/TalkingTone.cpp ${CMAKE_CURRENT_SOURCE_DIR}/calls/TalkingTone.h
    ${CMAKE_CURRENT_SOURCE_DIR}/calls/TelvantaCaller.cpp ${CMAKE_CURRENT_SOURCE_DIR}/calls/TelvantaCaller.h
    ${CMAKE_CURRENT_SOURCE_DIR}/calls/XPointer.cpp ${CMAKE_CURRENT_SOURCE_DIR}/calls/XPointer.h
)
target_link_libraries(app_call_bench PRIVATE telvanta_core x11testsupport bench_process_usage)
target_compile_definitions(app_call_bench PRIVATE
    TELVANTA_EXECUTABLE="$<TARGET_FILE:telvanta>"
    TELVANTA_XDOTOOL="${TELVANTA_XDOTOOL}")
add_dependencies(app_call_bench telvanta)
