if(RUVO_WINDOWS)
  add_library(game_displays STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/DigitStrip.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DigitDisplay.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/NumberImage.cpp)
  target_include_directories(game_displays PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(game_displays PUBLIC WispUI)
  ruvo_add_test(game_display_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/NumberDisplaysTest.cpp
    LIBRARIES game_displays user32 gdi32)
endif()
if(RUVO_WINDOWS)
  # The library beside the test program, as beside the game.
  add_custom_command(TARGET game_display_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:WispUI> $<TARGET_FILE_DIR:game_display_tests>)
endif()
