# Remote-video path: render device hand-over, I420 conversion, painting.
add_executable(video_bench ${CMAKE_CURRENT_SOURCE_DIR}/video/VideoBench.cpp)
target_link_libraries(video_bench PRIVATE telvanta_video)
