if(RUVO_WINDOWS)
  # The engine over the recording double of the graphics library: the
  # engine's and the number displays' sources are built in, and the double
  # supplies GetWispUI.
  ruvo_add_test(game_engine_tests
    SOURCES TileGameEngineTest.cpp RoundFlowTest.cpp RoundDialogsTest.rc FakeWisp.cpp ${GAME_ENGINE_SOURCES}
      ${GAME_DISPLAY_SOURCES}
    LIBRARIES game_model mfc user32 gdi32)
  target_include_directories(game_engine_tests PRIVATE ${CMAKE_SOURCE_DIR}/game ${CMAKE_SOURCE_DIR}/core/include)
endif()

if(RUVO_WINDOWS)
  # The engine over the real WispUI.dll, with the program's data beside the test.
  ruvo_add_test(game_engine_dll_tests
    SOURCES TileGameEngineDllTest.cpp
    LIBRARIES game_engine)
  target_include_directories(game_engine_dll_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # A folder of its own: the data beside it must not be found by the other game tests.
  set_target_properties(game_engine_dll_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/engine)
  ruvo_copy_beside(game_engine_dll_tests WispUI)
  add_dependencies(game_engine_dll_tests program_data)
  add_custom_command(TARGET game_engine_dll_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${RUVO_PROGRAM_DIR}/data $<TARGET_FILE_DIR:game_engine_dll_tests>/data)
endif()
