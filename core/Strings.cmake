# The mark-up string: layout, drawing, links and effects, in the library.
target_sources(wispui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/WispString.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WispString_Layout.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WispString_Input.cpp)

# What a program sees, through the DLL: layout sizes, drawing, error text.
ruvo_add_test(wispui_string_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispStringTest.cpp
  LIBRARIES WispUI gdi32 user32)
# The inner workings: segment places, links, buttons, effects, clean-up.
ruvo_add_test(wispui_string_inner_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispStringInnerTest.cpp
  LIBRARIES wispui)
