# The news ticker.
target_sources(wispui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/WispTextScrollBar.cpp)
ruvo_add_test(wispui_ticker_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispTextScrollBarTest.cpp
  LIBRARIES wispui)
