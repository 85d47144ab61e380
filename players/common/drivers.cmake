# The one table of drivers: every fact about a driver that the build, the tools, the tests and the
# scripts need is written here once, in its row. The build derives from it the drivers' targets and
# VERSIONINFO, the C++ table that the tests and tools include (driver_table.h), the simulator's
# copies, the window-class locks, the test lists, and build/<preset>/drivers.txt and driver_rows.tsv
# for the scripts.
# The drivers' own sources keep their own constants; the tests check them against this table.
#
# player_driver(NAME
#     CLASS text          the window class its lookups ask for
#     PLAYER text         what GetPlayerName answers
#     EXE file            what GetEXE answers
#     SIM file            the copy of simplayer that its StartPlayer launches in the tests
#                         (a media-session driver has no window class and no executable: CLASS and
#                         EXE stay empty, and SIM may)
#     DESCRIPTION text    the DLL's VERSIONINFO description
#     PROTOCOL name       winamp-window | nerine-window | companion-window | media-session: what it
#                         speaks, and so which shared suites and which simulated player it gets
#     OPTIONS form        through-pointer | repeat-as-result | none: how its option calls answer
#     SOURCES files...    below players/
#     [COMPANION]         links the companions' shared message set
#     [ALIASES Export=Symbol...]
#     [CLOSES_PLAYER]     ClosePlayer ends the player (the companions' does nothing)
#     [SET_ANSWERS_ONE]   SetPlayerOptions answers 1 for any id
#     [VOLUME_UNREADABLE] GetVolume is always -1
#     [SENDS_WITHOUT_LOOKUP]  sends to the null handle when the lookup fails)
# The last four are what the soak's and the fuzz's checks allow of the driver's answers.
include_guard(GLOBAL)

set(PLAYER_DRIVERS "")
set(player_driver_flags COMPANION CLOSES_PLAYER SET_ANSWERS_ONE VOLUME_UNREADABLE SENDS_WITHOUT_LOOKUP)
set(player_driver_values CLASS PLAYER EXE SIM DESCRIPTION PROTOCOL OPTIONS)
set(player_driver_lists SOURCES ALIASES)

macro(player_driver name)
    cmake_parse_arguments(row "${player_driver_flags}" "${player_driver_values}" "${player_driver_lists}"
        ${ARGN})
    if(row_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "drivers.cmake: ${name}: unknown column ${row_UNPARSED_ARGUMENTS}")
    endif()
    set(required PLAYER DESCRIPTION PROTOCOL OPTIONS SOURCES)
    if(NOT row_PROTOCOL STREQUAL "media-session")
        list(APPEND required CLASS EXE SIM)
    elseif(row_CLASS OR row_EXE)
        message(FATAL_ERROR "drivers.cmake: ${name}: a media-session driver has no CLASS and no EXE")
    endif()
    foreach(column IN LISTS required)
        if(NOT row_${column})
            message(FATAL_ERROR "drivers.cmake: ${name} has no ${column}")
        endif()
    endforeach()
    if(NOT row_PROTOCOL MATCHES "^(winamp-window|nerine-window|companion-window|media-session)$")
        message(FATAL_ERROR "drivers.cmake: ${name}: PROTOCOL ${row_PROTOCOL} is not a protocol")
    endif()
    if(row_COMPANION AND NOT row_PROTOCOL STREQUAL "companion-window"
            OR NOT row_COMPANION AND row_PROTOCOL STREQUAL "companion-window")
        message(FATAL_ERROR "drivers.cmake: ${name}: COMPANION goes with PROTOCOL companion-window")
    endif()
    if(NOT row_OPTIONS MATCHES "^(through-pointer|repeat-as-result|none)$")
        message(FATAL_ERROR "drivers.cmake: ${name}: OPTIONS ${row_OPTIONS} is not a form")
    endif()
    foreach(column IN LISTS player_driver_flags player_driver_values player_driver_lists)
        set(PLAYER_DRIVER_${name}_${column} "${row_${column}}")
    endforeach()
    list(APPEND PLAYER_DRIVERS ${name})
endmacro()

player_driver(kestrel
    CLASS "Winamp v1.x" PLAYER "Winamp 2.x" EXE winamp.exe SIM winamp.exe
    DESCRIPTION "Winamp 2.x driver" SOURCES kestrel/kestrel.cpp
    PROTOCOL winamp-window OPTIONS through-pointer CLOSES_PLAYER VOLUME_UNREADABLE SENDS_WITHOUT_LOOKUP)
player_driver(grebe
    CLASS "MVS_REMOTE_CONTROL" PLAYER "foobar2000" EXE foobar2000.exe SIM foobar2000.exe
    DESCRIPTION "foobar2000 driver" SOURCES grebe/grebe.cpp COMPANION
    PROTOCOL companion-window OPTIONS repeat-as-result)
player_driver(sorbet
    CLASS "MVS_REMOTE_CONTROL_WND" PLAYER "Winamp 3" EXE studio.exe SIM studio.exe
    DESCRIPTION "Winamp 3 driver" SOURCES sorbet/sorbet.cpp COMPANION
    PROTOCOL companion-window OPTIONS repeat-as-result)
player_driver(rzx
    CLASS "Marvoss RZX control" PLAYER "RZX 3 player" EXE RZXPlayer.exe SIM RZXPlayer.exe
    DESCRIPTION "RZX 3 player driver" SOURCES rzx/rzx.cpp COMPANION
    PROTOCOL companion-window OPTIONS repeat-as-result)
player_driver(gxp
    CLASS "GXPMVSRC_WINDOW" PLAYER "Windows Media Player" EXE gxplayer.exe SIM gxplayer.exe
    DESCRIPTION "Windows Media Player driver" SOURCES gxp/gxp.cpp COMPANION
    PROTOCOL companion-window OPTIONS through-pointer SET_ANSWERS_ONE)
player_driver(nerine
    CLASS "Nerine - Main Window" PLAYER "Nerine player" EXE nerine.exe SIM nerine.exe
    DESCRIPTION "Nerine player driver" SOURCES nerine/nerine.cpp
    ALIASES GetPlayerOptions=NoOptions SetPlayerOptions=NoOptions
    PROTOCOL nerine-window OPTIONS none CLOSES_PLAYER SENDS_WITHOUT_LOOKUP)
player_driver(tern
    PLAYER "System media session" DESCRIPTION "System media session driver"
    SOURCES tern/tern.cpp tern/view.cpp
    PROTOCOL media-session OPTIONS through-pointer VOLUME_UNREADABLE)

# One column of every row, or of the rows named after it, in table order.
function(player_driver_column out column)
    set(names ${ARGN})
    if(NOT names)
        set(names ${PLAYER_DRIVERS})
    endif()
    set(values)
    foreach(name IN LISTS names)
        if(NOT name IN_LIST PLAYER_DRIVERS)
            message(FATAL_ERROR "${name} is not a driver of players/common/drivers.cmake")
        endif()
        list(APPEND values "${PLAYER_DRIVER_${name}_${column}}")
    endforeach()
    set(${out} "${values}" PARENT_SCOPE)
endfunction()

# The C++ table for the tests and the tools: driver_table.h.in with one driver_row.h.in per row, in
# table order.
function(player_write_driver_table out)
    set(templates ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${templates}/driver_row.h.in)
    file(READ ${templates}/driver_row.h.in row_template)
    set(PLAYER_DRIVER_ROWS "")
    foreach(name IN LISTS PLAYER_DRIVERS)
        set(windowClass "${PLAYER_DRIVER_${name}_CLASS}")
        set(playerName "${PLAYER_DRIVER_${name}_PLAYER}")
        set(exeName "${PLAYER_DRIVER_${name}_EXE}")
        set(simExe "${PLAYER_DRIVER_${name}_SIM}")
        set(description "${PLAYER_DRIVER_${name}_DESCRIPTION}")
        # through-pointer: ThroughPointer, media-session: MediaSession; none stays None.
        foreach(column options:OPTIONS protocol:PROTOCOL)
            string(REPLACE ":" ";" column ${column})
            list(GET column 0 variable)
            list(GET column 1 column)
            string(REPLACE "-" ";" words ${PLAYER_DRIVER_${name}_${column}})
            set(${variable} "")
            foreach(word IN LISTS words)
                string(SUBSTRING ${word} 0 1 first)
                string(SUBSTRING ${word} 1 -1 rest)
                string(TOUPPER ${first} first)
                string(APPEND ${variable} ${first}${rest})
            endforeach()
        endforeach()
        foreach(flag closesPlayer:CLOSES_PLAYER setAnswersOne:SET_ANSWERS_ONE
                volumeUnreadable:VOLUME_UNREADABLE sendsWithoutLookup:SENDS_WITHOUT_LOOKUP)
            string(REPLACE ":" ";" flag ${flag})
            list(GET flag 0 member)
            list(GET flag 1 column)
            if(PLAYER_DRIVER_${name}_${column})
                set(${member} true)
            else()
                set(${member} false)
            endif()
        endforeach()
        string(CONFIGURE "${row_template}" row @ONLY)
        string(APPEND PLAYER_DRIVER_ROWS "${row}")
    endforeach()
    configure_file(${templates}/driver_table.h.in ${out} @ONLY)
endfunction()

# The driver list for the scripts: one line per driver, its name and its simulated player's file.
function(player_write_driver_list out)
    set(text "")
    foreach(name IN LISTS PLAYER_DRIVERS)
        string(APPEND text "${name} ${PLAYER_DRIVER_${name}_SIM}\n")
    endforeach()
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
endfunction()

# The rows for the Python scripts (the release checks, the documents' check): a header line of the
# columns, then one line per driver, its columns separated by tabs (a column may be empty).
function(player_write_driver_rows out)
    set(text "name\tprotocol\tclass\tplayer\texe\tsim\n")
    foreach(name IN LISTS PLAYER_DRIVERS)
        string(APPEND text "${name}\t${PLAYER_DRIVER_${name}_PROTOCOL}\t${PLAYER_DRIVER_${name}_CLASS}\t"
            "${PLAYER_DRIVER_${name}_PLAYER}\t${PLAYER_DRIVER_${name}_EXE}\t${PLAYER_DRIVER_${name}_SIM}\n")
    endforeach()
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
endfunction()
