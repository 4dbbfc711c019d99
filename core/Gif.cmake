# The GIF block walker: cuts a GIF file into one small GIF stream per frame.
add_library(wispui_gif STATIC ${CMAKE_CURRENT_SOURCE_DIR}/GifBlockWalker.cpp)
target_include_directories(wispui_gif PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wispui_gif PUBLIC ruvo_platform)

# giflib's sample GIFs with its giftext and gifclrmp dumps, which scripts/setup.sh
# fetches into the cache (the newest unpacked version there is taken).
ruvo_cache_source(gif_giflib_pic giflib-*/pic)
get_filename_component(GIFLIB_SOURCE_DIR ${gif_giflib_pic} DIRECTORY)

ruvo_add_test(wispui_gif_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/GifBlockWalkerTest.cpp
  LIBRARIES wispui_gif)
if(RUVO_WINDOWS)
  target_compile_definitions(wispui_gif_tests PRIVATE GIFLIB_DIR="Z:${GIFLIB_SOURCE_DIR}")
else()
  target_compile_definitions(wispui_gif_tests PRIVATE GIFLIB_DIR="${GIFLIB_SOURCE_DIR}")
endif()

# The frame player: the platform picture loader decodes each frame stream.
if(RUVO_WINDOWS)
  add_library(wispui_gif_frames STATIC ${CMAKE_CURRENT_SOURCE_DIR}/GifAnimation.cpp)
  target_include_directories(wispui_gif_frames PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(wispui_gif_frames PUBLIC wispui_gif wispui_pixels ole32 oleaut32 uuid gdi32)

  ruvo_add_test(wispui_gif_frame_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/GifAnimationTest.cpp
    LIBRARIES wispui_gif_frames)
  target_compile_definitions(wispui_gif_frame_tests PRIVATE GIFLIB_DIR="Z:${GIFLIB_SOURCE_DIR}")
endif()
