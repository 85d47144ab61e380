# Symbols for every shipped program, kept out of the shipped file. Each is linked with its DWARF and a
# build id (a CodeView entry in the PE's debug directory, whose GUID is a hash of the whole linked
# image), and the linked image becomes its debug file, build/<preset>/symbols/<file>.debug. The shipped
# file is that image stripped; the two match by the build id that both carry. No .gnu_debuglink: the
# debug file is opened by its name, and the section would cost each driver a 512-byte unit of file
# alignment and a string table for its long name. -g changes no generated code.
include_guard(GLOBAL)

set(PLAYER_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)
file(MAKE_DIRECTORY ${PLAYER_SYMBOLS_DIR})
find_program(PLAYER_OBJCOPY ${MINGW_TRIPLE}-objcopy REQUIRED)

# The linker's own default script with one change: the debug directory goes into .rdata (where MSVC's
# linker puts it too) instead of a .buildid section of its own, which would cost every driver a
# 512-byte file-alignment unit. Taken from the linker at configure time, so that it stays its script.
execute_process(COMMAND ${MINGW_TRIPLE}-ld --verbose OUTPUT_VARIABLE ld_verbose RESULT_VARIABLE ld_result)
string(REGEX MATCH "\n=+\n(.*)\n=+\n" ld_script "${ld_verbose}")
set(ld_script "${CMAKE_MATCH_1}")
set(rdata "*(SORT(.rdata$*))")
string(FIND "${ld_script}" "${rdata}" first)
string(FIND "${ld_script}" "${rdata}" last REVERSE)
if(NOT ld_result EQUAL 0 OR first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${MINGW_TRIPLE}-ld --verbose gives no default script with one ${rdata}")
endif()
string(REPLACE "${rdata}" "${rdata}\n    *(.buildid)" ld_script "${ld_script}")
set(PLAYER_LINKER_SCRIPT ${PLAYER_SYMBOLS_DIR}/pe.ld)
file(WRITE ${PLAYER_LINKER_SCRIPT} "${ld_script}")

# player_symbols(target): DWARF and a build id in the link, then the split described above. Not for
# an instrumented build, which ships nothing.
function(player_symbols target)
    if(PLAYER_COVERAGE)
        return()
    endif()
    target_compile_options(${target} PRIVATE -g)
    target_link_options(${target} PRIVATE -Wl,--build-id -Wl,-T,${PLAYER_LINKER_SCRIPT})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PLAYER_LINKER_SCRIPT})
    set(debug ${PLAYER_SYMBOLS_DIR}/$<TARGET_FILE_NAME:${target}>.debug)
    # objcopy dates the image it writes unless SOURCE_DATE_EPOCH says otherwise: 0, as the linker
    # left it (--no-insert-timestamp).
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${debug}
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${PLAYER_OBJCOPY} --strip-all $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()
