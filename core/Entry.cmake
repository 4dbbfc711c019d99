# The library's entry pieces: rewriting the program's imports, so that the
# library sees its paints.
if(RUVO_WINDOWS)
  add_library(wispui_hooks STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ImportPatch.cpp ${CMAKE_CURRENT_SOURCE_DIR}/HookApi_Jmp.cpp)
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

# Plain text into mark-up (only computes), beside the mark-up parser.
target_sources(wispui_markup PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/MarkupFormat.cpp)
ruvo_add_test(wispui_markup_format_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/MarkupFormatTest.cpp
  LIBRARIES wispui_markup)

# The library: the factory, its host windows and paint hooks, the tooltip and
# the objects, as a static library (which the tests of its inner workings
# link) and as WispUI.dll with its one export.
if(RUVO_WINDOWS)
  add_library(wispui STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/LinkToolTip.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WispFactory.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WispHostWindows.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WispImage.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WispPaint.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WispPaintHooks.cpp)
  target_include_directories(wispui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(wispui PUBLIC
    wispui_hooks wispui_window wispui_pixels wispui_gif_frames wispui_markup imagekit
    comctl32 msimg32 shlwapi shell32 ole32 gdi32 user32)

  # The object classes that build on the paints and the mark-up.
  include(${CMAKE_CURRENT_SOURCE_DIR}/Strings.cmake OPTIONAL)
  include(${CMAKE_CURRENT_SOURCE_DIR}/Animations.cmake OPTIONAL)
  include(${CMAKE_CURRENT_SOURCE_DIR}/Effects.cmake OPTIONAL)
  include(${CMAKE_CURRENT_SOURCE_DIR}/Ticker.cmake OPTIONAL)

  add_library(WispUI SHARED ${CMAKE_CURRENT_SOURCE_DIR}/WispEntry.cpp ${CMAKE_CURRENT_SOURCE_DIR}/WispUI.def)
  target_link_libraries(WispUI PRIVATE wispui PUBLIC ruvo_platform)
  target_include_directories(WispUI INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set_target_properties(WispUI PROPERTIES PREFIX "" OUTPUT_NAME WispUI)

  # The inner workings, with stand-in objects of each kind.
  ruvo_add_test(wispui_library_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispLibraryTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispPaintHooksTest.cpp
    LIBRARIES wispui)
  # What a program sees: the DLL, loaded through its export.
  ruvo_add_test(wispui_dll_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispDllTest.cpp
    LIBRARIES WispUI gdi32 user32)
  # The jump patches, and the DLL loaded by name: this program does not import it.
  ruvo_add_test(wispui_jump_patch_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/HookApiJmpTest.cpp
    LIBRARIES wispui_hooks user32)
  add_dependencies(wispui_jump_patch_tests WispUI)
endif()
include(${CMAKE_CURRENT_SOURCE_DIR}/Images.cmake OPTIONAL)

# What the paint hook costs (scripts/bench.sh runs it).
if(RUVO_WINDOWS)
  add_executable(wispui_paint_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/PaintBench.cpp)
  target_link_libraries(wispui_paint_bench PRIVATE wispui)
endif()

# Paints, through the DLL.
if(RUVO_WINDOWS)
  ruvo_add_test(wispui_paint_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispPaintTest.cpp
    LIBRARIES WispUI gdi32 user32)
endif()
