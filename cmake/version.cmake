# The VERSIONINFO resource of every shipped DLL and EXE, all from the one project version, and the
# versions in their PE headers.
include_guard(GLOBAL)

# LegalCopyright: the licence's holder line, read from LICENSE at configure time so that it is kept
# in one place; a change of LICENSE configures again.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE PLAYER_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT PLAYER_COPYRIGHT)
    message(FATAL_ERROR "LICENSE has no line that starts with \"Copyright \"")
endif()
# The resource compiler's string syntax: a quote is doubled.
string(REPLACE "\"" "\"\"" PLAYER_COPYRIGHT_RC "${PLAYER_COPYRIGHT}")

# player_version_resource(target description): the resource named after the target's output file.
function(player_version_resource target description)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(VERSION_FILE_TYPE VFT_APP)
        set(suffix .exe)
    else()
        set(VERSION_FILE_TYPE VFT_DLL)
        set(suffix .dll)
    endif()
    set(VERSION_NAME ${target})
    set(VERSION_FILE_NAME ${target}${suffix})
    set(VERSION_DESCRIPTION "${description}")
    string(REPLACE "." "," VERSION_COMMAS "${PROJECT_VERSION}.0")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    player_pe_versions(${target})
endfunction()

# The oldest Windows that each shipped program runs on, written into its PE header as the OS and the
# subsystem version (a loader refuses an image whose subsystem version is newer than itself). The
# drivers call only what every Windows of their width has: XP for x86, XP x64 and Server 2003 (5.2),
# the first x64 Windows, for x64. simplayer needs GetTickCount64 (Vista); playerhost loads drivers
# with SetDefaultDllDirectories and LOAD_LIBRARY_SEARCH_* (Windows 7 with KB2533623, or 8) and calls
# SetThreadErrorMode (7); sessionbridge plays simplayer's windows (GetTickCount64, Vista) and binds the
# session service at run time, finding none before Windows 10. The release's front page states the
# same, and tests/windows-version checks the headers against it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(PLAYER_WINDOWS_DRIVERS 5.1)
else()
    set(PLAYER_WINDOWS_DRIVERS 5.2)
endif()
set(PLAYER_WINDOWS_simplayer 6.0)
set(PLAYER_WINDOWS_playerhost 6.1)
set(PLAYER_WINDOWS_sessionbridge 6.0)

# player_pe_versions(target): the image version (the project's major.minor) and the oldest Windows.
function(player_pe_versions target)
    if(DEFINED PLAYER_WINDOWS_${target})
        set(windows ${PLAYER_WINDOWS_${target}})
    else()
        set(windows ${PLAYER_WINDOWS_DRIVERS})
    endif()
    string(REPLACE "." ";" parts ${windows})
    list(GET parts 0 major)
    list(GET parts 1 minor)
    target_link_options(${target} PRIVATE -Wl,--major-os-version,${major},--minor-os-version,${minor}
        -Wl,--major-subsystem-version,${major},--minor-subsystem-version,${minor})
    # Among the libraries, since CMake's link line sets the image version after the link options, from
    # the VERSION property, which would also give an executable a versioned name.
    target_link_libraries(${target} PRIVATE
        -Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR})
endfunction()
