if(RUVO_WINDOWS)
  set(GAME_ENGINE_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine_Play.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine_Special.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine_Exchange.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine_Round.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine_Dialogs.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ResultPanel.cpp)
  set(GAME_DISPLAY_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/DigitStrip.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DigitDisplay.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/NumberImage.cpp)
  add_library(game_engine STATIC ${GAME_ENGINE_SOURCES})
  target_include_directories(game_engine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(game_engine PUBLIC game_model game_displays mfc WispUI user32 gdi32)
endif()

if(RUVO_WINDOWS)
  # What the board engine costs (scripts/bench.sh runs it beside the program's data).
  add_executable(game_engine_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/EngineBench.cpp)
  target_link_libraries(game_engine_bench PRIVATE game_engine)
  target_include_directories(game_engine_bench PRIVATE ${CMAKE_SOURCE_DIR}/platform/include)
  ruvo_copy_beside(game_engine_bench WispUI)
  add_dependencies(game_engine_bench program_data)
  add_custom_command(TARGET game_engine_bench POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${RUVO_PROGRAM_DIR}/data $<TARGET_FILE_DIR:game_engine_bench>/data)
endif()
