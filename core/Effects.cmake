# The window effect: layered host windows, fades, smooth moves, popups that
# follow, decorations and snapshot transitions.
target_sources(wispui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/WispWndEffect.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WispWndEffect_Children.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WispWndEffect_Decorations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WispWndEffect_Layered.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WispWndEffect_Transitions.cpp)
# The smooth move's timer.
target_link_libraries(wispui PUBLIC winmm)

# The program is the library's host: its GetWindowRect and GetClientRect go
# through the library's hooks.
ruvo_add_test(wispui_wndeffect_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispWndEffectTest.cpp
  LIBRARIES wispui)

# The game's dialogs end to end, through the DLL: a per-pixel effect with a
# background image and mark-up button sprites drawn in WM_PAINT.
ruvo_add_test(wispui_dialog_path_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispDialogPathTest.cpp
  LIBRARIES WispUI gdi32 user32)
