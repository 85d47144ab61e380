# The header-only libraries the tools use (Debian's nlohmann-json3-dev and libcli11-dev), for the cross
# build. Their packages install into the build machine's /usr/include, which the toolchain keeps out of
# reach, and rightly: on the include path, /usr/include would put glibc's headers in front of
# mingw-w64's. So each library's own directory is linked into the build tree and only that is added.
# The drivers never link these; the tools that do are ordinary C++ programs with exceptions.
include_guard(GLOBAL)

set(header_library_dir ${CMAKE_BINARY_DIR}/header_libraries)
function(player_header_library target header)
    string(MAKE_C_IDENTIFIER "${target}_include" var)
    find_path(${var} ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${var})
        message(FATAL_ERROR "${header} not found in /usr/include: scripts/bootstrap installs it")
    endif()
    string(REGEX REPLACE "/.*" "" top "${header}")
    file(MAKE_DIRECTORY ${header_library_dir}/${target})
    file(CREATE_LINK ${${var}}/${top} ${header_library_dir}/${target}/${top} SYMBOLIC)
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE ${header_library_dir}/${target})
endfunction()

player_header_library(nlohmann_json nlohmann/json.hpp)
player_header_library(cli11 CLI/CLI.hpp)
