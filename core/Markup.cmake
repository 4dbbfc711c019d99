# The mark-up language parser: segments and string-wide settings from one
# line of mark-up (only computes).
add_library(wispui_markup STATIC ${CMAKE_CURRENT_SOURCE_DIR}/MarkupParser.cpp)
target_include_directories(wispui_markup PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(wispui_markup PUBLIC ruvo_platform)

ruvo_add_test(wispui_markup_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/MarkupParserTest.cpp
  LIBRARIES wispui_markup)
