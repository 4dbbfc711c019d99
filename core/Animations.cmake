# The animation: a movable picture in a host window, drawn by the paint hook.
target_sources(wispui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/WispAnimation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WispAnimation_Effects.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WispAnimation_Frames.cpp)

# Through the DLL: a host window that paints, its pixels read back.
ruvo_add_test(wispui_animation_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispAnimationTest.cpp
  LIBRARIES WispUI gdi32 user32)
