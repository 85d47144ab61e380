# The VERSIONINFO resource of every shipped DLL and EXE, all from the one project version.
include_guard(GLOBAL)

# LegalCopyright: the licence's holder line, read from LICENSE at configure time so that it is kept
# in one place; a change of LICENSE configures again.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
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
endfunction()
