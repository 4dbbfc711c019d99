# The timer engine of the graphics objects (only computes).
add_library(wispui_timers STATIC WispTimerList.cpp WispTimerSet.cpp)
target_include_directories(wispui_timers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wispui_timers PUBLIC ruvo_platform)

ruvo_add_test(wispui_timer_tests
  SOURCES tests/WispTimerTest.cpp
  LIBRARIES wispui_timers)
