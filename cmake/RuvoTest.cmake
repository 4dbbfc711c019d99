include(GoogleTest)

# GoogleTest from the sources that Debian installs, built with our own flags.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -w -finput-charset=UTF-8 -fexec-charset=UTF-8)
endforeach()

# The Windows test programs' own entry, which gives each program a desktop of
# its own (platform/testing/TestDesktop.h); the native ones use GoogleTest's.
if(WIN32)
  add_library(ruvo_test_main OBJECT
    ${CMAKE_SOURCE_DIR}/platform/testing/TestMain.cpp ${CMAKE_SOURCE_DIR}/platform/testing/TestDesktop.cpp)
  target_link_libraries(ruvo_test_main PUBLIC gtest)
  set(RUVO_TEST_MAIN ruvo_test_main)
else()
  set(RUVO_TEST_MAIN gtest_main)
endif()

# ruvo_add_test(NAME SOURCES ... LIBRARIES ... [PROPERTIES ...]): one test
# program, run by ctest (under Wine in the Windows build, through the
# cross-compiling emulator); PROPERTIES are given to each of its tests.
# EMULATOR (a list: a command and its first arguments) runs the Windows
# program instead of scripts/wine-test.sh.
function(ruvo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;PROPERTIES;EMULATOR" ${ARGN})
  # The fuzz build builds and runs its fuzz targets only.
  if(RUVO_FUZZ)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} gtest ${RUVO_TEST_MAIN})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} gtest ${RUVO_TEST_MAIN})
  if(WIN32 AND ARG_EMULATOR)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_EMULATOR}")
  elseif(WIN32)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-test.sh)
  endif()
  # Test helpers that tests of several parts share.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/testing)
  # One ctest entry per test case, listed when ctest runs (under Wine there).
  # The time-outs only catch a program that hangs: every wait inside a test
  # has its own. They leave room for a machine several times slower than a
  # quiet one, as a loaded CI host is: the longest cases take half a minute.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 180
    EXTRA_ARGS --gtest_color=no PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()
