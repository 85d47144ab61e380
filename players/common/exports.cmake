# The one export list of every driver: name, ordinal and argument count, in ordinal order. The twenty
# of 1.0 hold ordinals 1 to 20 in the byte order of their names (capitals first); the Unicode pair of
# 1.1 follows them at 21 and 22, out of name order, so every ordinal is given explicitly. The .def
# files, the import libraries, the tests' table of exports and the header check are generated from it.
set(PLAYER_EXPORTS
    ClosePlayer       1 1
    DestroyPlayer     2 1
    Eject             3 1
    GetEXE            4 2
    GetPlaybackPos    5 1
    GetPlayerName     6 2
    GetPlayerOptions  7 3
    GetSongTitle      8 3
    GetTrackLen       9 1
    GetVolume        10 1
    InitPlayer       11 0
    NextTrack        12 1
    PlayPause        13 1
    PrevTrack        14 1
    SetPlayerOptions 15 3
    SetVolume        16 2
    StartPlayer      17 2
    Stop             18 1
    isPaused         19 1
    isPlayerOpened   20 1
    GetSongTitleW    21 3
    StartPlayerW     22 2)

# Stops the configure when the list's ordinals do not run 1, 2, 3... in list order: the hosts' header
# and host_api.h declare the exports in that order, and the checks below compare in it.
function(player_check_export_list)
    set(expected 1)
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name ordinal argc)
        if(NOT ordinal EQUAL expected)
            message(FATAL_ERROR "exports.cmake: ${name} has ordinal ${ordinal}, expected ${expected}")
        endif()
        math(EXPR expected "${expected} + 1")
    endwhile()
endfunction()
player_check_export_list()

# Writes a .def that exports the list undecorated with its ordinals. On x86 each name is bound to
# its stdcall symbol (name@bytes); with --disable-stdcall-fixup a mismatch fails the link. ALIASES
# entries "Export=Symbol" export another function of the driver under that name.
# With IMPORT it writes the .def that the import libraries are made from instead: each export under
# the stdcall name a host's compiler asks for, which the librarians' kill-at option then binds to
# the undecorated export. THROUGH n stops after ordinal n: THROUGH 20 is a driver from before 1.1.
function(player_write_def out)
    cmake_parse_arguments(ARG "IMPORT" "THROUGH" "ALIASES" ${ARGN})
    set(text "EXPORTS\n")
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name ordinal argc)
        if(ARG_THROUGH AND ordinal GREATER ARG_THROUGH)
            break()
        endif()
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
        if(ARG_IMPORT)
            string(APPEND text "    ${symbol} @${ordinal}\n")
        else()
            string(APPEND text "    ${name}=${symbol} @${ordinal}\n")
        endif()
    endwhile()
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
endfunction()

# A C++ table of the exports for the tests: { name, ordinal, argument count }.
function(player_write_export_table out)
    set(text "// Generated from players/common/exports.cmake.\n#pragma once\nstruct ExportInfo { const char* name; int ordinal; int args; };\nconstexpr ExportInfo kExports[] = {\n")
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name ordinal argc)
        string(APPEND text "    {\"${name}\", ${ordinal}, ${argc}},\n")
    endwhile()
    string(APPEND text "};\n")
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
endfunction()

# Checks that the hosts' header declares exactly the listed exports, in ordinal order and with their
# argument counts; the drivers' definitions are compiled against its declarations, so their types
# cannot drift from it either. Runs at configure time and again whenever the header changes.
function(player_check_header header)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(STRINGS ${header} lines REGEX "PLAYER_CALL [A-Za-z]+\\(")
    set(found)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "PLAYER_CALL ([A-Za-z]+)\\(([^)]*)\\)" _ "${line}")
        set(name ${CMAKE_MATCH_1})
        set(args "${CMAKE_MATCH_2}")
        if(args STREQUAL "void")
            set(argc 0)
        else()
            string(REGEX REPLACE "[^,]" "" commas "${args}")
            string(LENGTH "${commas}" argc)
            math(EXPR argc "${argc} + 1")
        endif()
        list(APPEND found ${name} ${argc})
    endforeach()
    set(listed)
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name ordinal argc)
        list(APPEND listed ${name} ${argc})
    endwhile()
    if(NOT found STREQUAL listed)
        message(FATAL_ERROR "${header} does not declare the export list in order:\n"
            "  declared: ${found}\n  listed:   ${listed}")
    endif()
endfunction()

# A C host that calls every listed export once through the header, for the link checks: its import
# table must name each export undecorated, and a missing declaration fails its compile.
function(player_write_bind_all out)
    set(text "/* Generated from players/common/exports.cmake. */\n#include \"player_api.h\"\n\n")
    string(APPEND text "int main(void) {\n    volatile int run = 0;\n    PlayerContext* ctx = 0;\n    int sum = 0;\n")
    string(APPEND text "    if (run) {\n")
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name ordinal argc)
        if(name STREQUAL "InitPlayer")
            string(APPEND text "        ctx = InitPlayer();\n")
            continue()
        endif()
        set(args)
        foreach(i RANGE 1 ${argc})
            list(APPEND args 0)
        endforeach()
        list(JOIN args ", " args)
        string(APPEND text "        sum += ${name}(${args});\n")
    endwhile()
    string(APPEND text "    }\n    return sum + (ctx != 0);\n}\n")
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
endfunction()
