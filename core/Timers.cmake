# The object model's base: the timer engine, delegates and events of the
# graphics objects (only computes), and the library's public interfaces.
add_library(wispui_timers STATIC WispBaseData.cpp WispTimerList.cpp WispTimerSet.cpp)
target_include_directories(wispui_timers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(wispui_timers PUBLIC ruvo_platform)

ruvo_add_test(wispui_timer_tests
  SOURCES tests/WispBaseDataTest.cpp tests/WispTimerTest.cpp
  LIBRARIES wispui_timers)
