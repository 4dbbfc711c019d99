# The program folder in the build tree, laid out as the program is shipped
# (the program, its DLLs, data and skins), so that it runs as it stands.
set(RUVO_PROGRAM_DIR ${CMAKE_BINARY_DIR}/Ruvo)

# ruvo_copy_beside(TARGET DLL_TARGET): after each build of TARGET, the file of
# DLL_TARGET lies beside it, where the loader finds it.
function(ruvo_copy_beside target dll)
  add_dependencies(${target} ${dll})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${dll}> $<TARGET_FILE_DIR:${target}>)
endfunction()
