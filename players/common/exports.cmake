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

# A C++ table of the exports for the tests and the tools: { name, ordinal, argument count }, and an
# index for each (ordinal - 1), kClosePlayer to kisPlayerOpened; export_table.h.in around them.
function(player_write_export_table out)
    set(PLAYER_EXPORT_ROWS "")
    set(PLAYER_EXPORT_INDEX "")
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name ordinal argc)
        string(APPEND PLAYER_EXPORT_ROWS "    {\"${name}\", ${ordinal}, ${argc}},\n")
        string(APPEND PLAYER_EXPORT_INDEX "    k${name},\n")
    endwhile()
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/export_table.h.in ${out} @ONLY)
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
# or mistyped pointer type fails its compile. Compiled as C and as C++, never run: pointer_check.c.in
# around one block per export.
function(player_write_pointer_check out)
    set(PLAYER_EXPORT_BINDS "")
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name ordinal argc)
        string(APPEND PLAYER_EXPORT_BINDS "    {\n        ${name}Fn fn = ${name};\n"
            "        fn = (${name}Fn)(void (*)(void))GetProcAddress(dll, \"${name}\");\n"
            "        bound += fn != 0;\n    }\n")
    endwhile()
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pointer_check.c.in ${out} @ONLY)
endfunction()

# A C host that calls every listed export once through the header, for the link checks: its import
# table must name each export undecorated, and a missing declaration fails its compile. The W forms
# get a wchar_t buffer and a wide literal, so that the compile also shows the header's UTF-16 unit to
# be the compiler's own wchar_t, taken without a cast. bind_all.c.in around one call per export.
function(player_write_bind_all out)
    set(PLAYER_EXPORT_CALLS "")
    set(list ${PLAYER_EXPORTS})
    while(list)
        list(POP_FRONT list name ordinal argc)
        if(name STREQUAL "InitPlayer")
            string(APPEND PLAYER_EXPORT_CALLS "        ctx = InitPlayer();\n")
            continue()
        endif()
        set(args)
        foreach(i RANGE 1 ${argc})
            list(APPEND args 0)
        endforeach()
        list(JOIN args ", " args)
        if(name STREQUAL "GetSongTitleW")
            set(args "0, title, 8")
        elseif(name STREQUAL "StartPlayerW")
            set(args "0, L\"player.exe\"")
        endif()
        string(APPEND PLAYER_EXPORT_CALLS "        sum += ${name}(${args});\n")
    endwhile()
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/bind_all.c.in ${out} @ONLY)
endfunction()
