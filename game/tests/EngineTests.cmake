if(RUVO_WINDOWS)
  # The engine over the recording double of the graphics library: the
  # engine's and the number displays' sources are built in, and the double
  # supplies GetWispUI.
  ruvo_add_test(game_engine_tests
    SOURCES TileGameEngineTest.cpp FakeWisp.cpp ${GAME_ENGINE_SOURCES} ${GAME_DISPLAY_SOURCES}
    LIBRARIES game_model mfc user32 gdi32)
  target_include_directories(game_engine_tests PRIVATE ${CMAKE_SOURCE_DIR}/game ${CMAKE_SOURCE_DIR}/core/include)
endif()
