if(RUVO_WINDOWS)
  set(GAME_ENGINE_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine_Play.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine_Special.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine_Exchange.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TileGameEngine_Round.cpp)
  set(GAME_DISPLAY_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/DigitStrip.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DigitDisplay.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/NumberImage.cpp)
  add_library(game_engine STATIC ${GAME_ENGINE_SOURCES})
  target_include_directories(game_engine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(game_engine PUBLIC game_model game_displays mfc WispUI user32 gdi32)
endif()
