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
# With IMPORT it writes the .def that the import libraries are made from instead: each export under
# the stdcall name a host's compiler asks for, which the librarians' kill-at option then binds to
# the undecorated export.
function(player_write_def out)
    cmake_parse_arguments(ARG "IMPORT" "" "ALIASES" ${ARGN})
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
        if(ARG_IMPORT)
            string(APPEND text "    ${symbol} @${ordinal}\n")
        else()
            string(APPEND text "    ${name}=${symbol} @${ordinal}\n")
        endif()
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
    if(NOT found STREQUAL PLAYER_EXPORTS)
        message(FATAL_ERROR "${header} does not declare the export list in order:\n"
            "  declared: ${found}\n  listed:   ${PLAYER_EXPORTS}")
    endif()
endfunction()

# Checks that the hosts' header carries the project's version in its three version macros.
function(player_check_header_version header)
    file(READ ${header} text)
    set(version)
    foreach(part MAJOR MINOR PATCH)
        if(NOT text MATCHES "\n#define PLAYER_VERSION_${part} ([0-9]+)\n")
            message(FATAL_ERROR "${header} does not define PLAYER_VERSION_${part}")
        endif()
        list(APPEND version ${CMAKE_MATCH_1})
    endforeach()
    list(JOIN version . version)
    set(project_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
    if(NOT version STREQUAL project_version)
        message(FATAL_ERROR "${header} says version ${version}, the project is ${project_version}")
    endif()
endfunction()

# A source that binds every listed export the way a host does at run time, through the header's
# pointer type named after it, and initialises each pointer from the declaration, so that a missing
# or mistyped pointer type fails its compile. Compiled as C and as C++, never run.
function(player_write_pointer_check out)
    set(text "/* Generated from players/common/exports.cmake. */\n#include <windows.h>\n\n#include \"player_api.h\"\n\n")
    string(APPEND text "int BindEveryExport(HMODULE dll);\nint BindEveryExport(HMODULE dll) {\n    int bound = 0;\n")
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name argc)
        string(APPEND text "    {\n        ${name}Fn fn = ${name};\n")
        string(APPEND text "        fn = (${name}Fn)(void (*)(void))GetProcAddress(dll, \"${name}\");\n")
        string(APPEND text "        bound += fn != 0;\n    }\n")
    endwhile()
    string(APPEND text "    return bound;\n}\n")
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
endfunction()

# A C host that calls every listed export once through the header, for the link checks: its import
# table must name each export undecorated, and a missing declaration fails its compile.
function(player_write_bind_all out)
    set(text "/* Generated from players/common/exports.cmake. */\n#include \"player_api.h\"\n\n")
    string(APPEND text "int main(void) {\n    volatile int run = 0;\n    PlayerContext* ctx = 0;\n    int sum = 0;\n")
    string(APPEND text "    if (run) {\n")
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name argc)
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
