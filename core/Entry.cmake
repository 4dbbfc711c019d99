# The library's entry pieces: rewriting the program's imports, so that the
# library sees its paints.
if(RUVO_WINDOWS)
  add_library(wispui_hooks STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ImportPatch.cpp)
  target_include_directories(wispui_hooks PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(wispui_hooks PUBLIC ruvo_platform)
  # A test program of its own: the rewrite works on the process's main module.
  ruvo_add_test(wispui_import_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ImportPatchTest.cpp
    LIBRARIES wispui_hooks user32)
endif()

# The hidden window that drives the objects' timers and events.
if(RUVO_WINDOWS)
  add_library(wispui_window STATIC ${CMAKE_CURRENT_SOURCE_DIR}/WispHiddenWindow.cpp)
  target_include_directories(wispui_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(wispui_window PUBLIC wispui_timers user32)
  ruvo_add_test(wispui_window_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispHiddenWindowTest.cpp
    LIBRARIES wispui_window)
endif()
