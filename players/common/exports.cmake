# The one export list of every driver: name and argument count, in ordinal order (the byte order of
# the names, capitals first). The .def files and the tests' table of exports are generated from it.
set(PLAYER_EXPORTS
    ClosePlayer 1
    DestroyPlayer 1
    Eject 1
    GetEXE 2
    GetPlaybackPos 1
    GetPlayerName 2
    GetPlayerOptions 3
    GetSongTitle 3
    GetTrackLen 1
    GetVolume 1
    InitPlayer 0
    NextTrack 1
    PlayPause 1
    PrevTrack 1
    SetPlayerOptions 3
    SetVolume 2
    StartPlayer 2
    Stop 1
    isPaused 1
    isPlayerOpened 1)

# Writes a .def that exports the list undecorated with ordinals 1 to 20. On x86 each name is bound to
# its stdcall symbol (name@bytes); with --disable-stdcall-fixup a mismatch fails the link. ALIASES
# entries "Export=Symbol" export another function of the driver under that name.
function(player_write_def out)
    cmake_parse_arguments(ARG "" "" "ALIASES" ${ARGN})
    set(text "EXPORTS\n")
    set(ordinal 1)
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name argc)
        set(symbol ${name})
        foreach(alias IN LISTS ARG_ALIASES)
            if(alias MATCHES "^${name}=(.+)$")
                set(symbol ${CMAKE_MATCH_1})
            endif()
        endforeach()
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            math(EXPR bytes "${argc} * 4")
            set(symbol "${symbol}@${bytes}")
        endif()
        string(APPEND text "    ${name}=${symbol} @${ordinal}\n")
        math(EXPR ordinal "${ordinal} + 1")
    endwhile()
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
endfunction()

# A C++ table of the exports for the tests: { name, ordinal, argument count }.
function(player_write_export_table out)
    set(text "// Generated from players/common/exports.cmake.\n#pragma once\nstruct ExportInfo { const char* name; int ordinal; int args; };\nconstexpr ExportInfo kExports[] = {\n")
    set(ordinal 1)
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name argc)
        string(APPEND text "    {\"${name}\", ${ordinal}, ${argc}},\n")
        math(EXPR ordinal "${ordinal} + 1")
    endwhile()
    string(APPEND text "};\n")
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
endfunction()
