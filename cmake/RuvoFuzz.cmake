# The fuzz build: native libFuzzer targets, with AddressSanitizer and
# UndefinedBehaviorSanitizer, for the code that reads bytes from outside.
# Configured in a folder of its own with clang and -DRUVO_FUZZ=ON
# (scripts/fuzz.sh does that); the other builds skip all of this.
#
# Each target gets a seed corpus written at build time into
# <build>/fuzz/seeds/<name> and one ctest entry (label "fuzz") that runs it for
# RUVO_FUZZ_SECONDS from those seeds alone; <build>/fuzz/targets.txt lists the
# targets with their options for scripts/fuzz.sh.
set(RUVO_FUZZ_SECONDS 25 CACHE STRING "seconds that each fuzz target runs under ctest")
set(RUVO_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
set(RUVO_FUZZ_TARGET_LIST ${RUVO_FUZZ_DIR}/targets.txt)

if(RUVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "the fuzz build needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  file(MAKE_DIRECTORY ${RUVO_FUZZ_DIR}/bin ${RUVO_FUZZ_DIR}/seeds)
  file(WRITE ${RUVO_FUZZ_TARGET_LIST} "# name binary seeds max_len dictionary\n")
  add_custom_target(ruvo_fuzzers)
endif()

# ruvo_add_fuzzer(NAME SOURCES ... LIBRARIES ...
#                 [SEED_SCRIPT script.py [SEED_ARGS ...]] [SEED_FILES file ...]
#                 [SEED_DEPENDS file ...] [MAX_LEN bytes] [DICT file])
# One fuzz target: SOURCES define LLVMFuzzerTestOneInput. Its seeds are what
# SEED_SCRIPT writes (run as "python3 script --out FOLDER SEED_ARGS...") and
# the SEED_FILES, copied; SEED_DEPENDS are further inputs of the script.
# MAX_LEN caps the inputs (4096 when not given), DICT is a libFuzzer
# dictionary. Nothing happens outside the fuzz build.
function(ruvo_add_fuzzer name)
  if(NOT RUVO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SEED_SCRIPT;MAX_LEN;DICT" "SOURCES;LIBRARIES;SEED_ARGS;SEED_FILES;SEED_DEPENDS" ${ARGN})
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()

  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RUVO_FUZZ_DIR}/bin)

  set(seeds ${RUVO_FUZZ_DIR}/seeds/${name})
  set(stamp ${RUVO_FUZZ_DIR}/seeds/${name}.stamp)
  set(commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${seeds} COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds})
  if(ARG_SEED_SCRIPT)
    list(APPEND commands COMMAND /usr/bin/python3 ${ARG_SEED_SCRIPT} --out ${seeds} ${ARG_SEED_ARGS})
  endif()
  if(ARG_SEED_FILES)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${ARG_SEED_FILES} ${seeds})
  endif()
  add_custom_command(OUTPUT ${stamp}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARG_SEED_SCRIPT} ${ARG_SEED_FILES} ${ARG_SEED_DEPENDS}
    COMMENT "Writing the seeds of ${name}"
    VERBATIM)
  add_custom_target(${name}_seeds DEPENDS ${stamp})
  add_dependencies(ruvo_fuzzers ${name} ${name}_seeds)

  set(options -max_len=${ARG_MAX_LEN})
  set(dictionary -)
  if(ARG_DICT)
    list(APPEND options -dict=${ARG_DICT})
    set(dictionary ${ARG_DICT})
  endif()
  # A fixed seed of the generator: the short run goes the same way each time.
  add_test(NAME fuzz_${name}
    COMMAND /bin/bash ${CMAKE_SOURCE_DIR}/scripts/fuzz-one.sh --fresh $<TARGET_FILE:${name}> ${RUVO_FUZZ_SECONDS}
      ${seeds} ${RUVO_FUZZ_DIR}/ci/${name} -seed=1 ${options})
  math(EXPR limit "${RUVO_FUZZ_SECONDS} + 120")
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
  file(APPEND ${RUVO_FUZZ_TARGET_LIST} "${name} ${RUVO_FUZZ_DIR}/bin/${name} ${seeds} ${ARG_MAX_LEN} ${dictionary}\n")
endfunction()
