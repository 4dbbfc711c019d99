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

if(RUVO_WINDOWS)
  # Whole rounds of the engine in a window that plays the table pane's part,
  # through the game's application, against the table server (ctest fixture
  # "Peers"), with the graphics library and the program's data beside it.
  ruvo_add_test(game_rounds_tests
    SOURCES RoundsTableTest.cpp GameTestSupport.cpp GameAppTest.rc RoundDialogsTest.rc
      ${PROJECT_SOURCE_DIR}/framework/tests/AppTestSupport.cpp ${PROJECT_SOURCE_DIR}/messaging/tests/GameServerControl.cpp
      ${PROJECT_SOURCE_DIR}/messaging/tests/SocketTestEnvironment.cpp
    LIBRARIES game_app
    PROPERTIES FIXTURES_REQUIRED Peers ENVIRONMENT RUVO_PEER_DIR=Z:${CMAKE_BINARY_DIR}/peers)
  target_include_directories(game_rounds_tests PRIVATE ${PROJECT_SOURCE_DIR}/framework/tests
    ${PROJECT_SOURCE_DIR}/messaging/tests ${CMAKE_BINARY_DIR}/game)
  set_source_files_properties(GameAppTest.rc PROPERTIES OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/game/message.wav)
  add_dependencies(game_rounds_tests table_cases program_data)
  target_compile_definitions(game_rounds_tests PRIVATE
    TABLE_CASES_FILE="Z:${CMAKE_BINARY_DIR}/framework/tests/table_cases.txt")
  # A folder of its own: the data beside it must not be found by the other game tests.
  set_target_properties(game_rounds_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/rounds)
  ruvo_copy_beside(game_rounds_tests Sheen)
  ruvo_copy_beside(game_rounds_tests WispUI)
  ruvo_copy_beside(game_rounds_tests bass)
  add_custom_command(TARGET game_rounds_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${RUVO_PROGRAM_DIR}/data $<TARGET_FILE_DIR:game_rounds_tests>/data)
endif()
