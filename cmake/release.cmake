# What the release zip of this architecture holds: one line per file, its place in the zip and the
# built or source file it is, written at generate time to build/<preset>/release/manifest.txt for
# scripts/make-release. The version is the project's, the one that every VERSIONINFO carries.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(release_arch win32)
else()
    set(release_arch win64)
endif()
set(release "version ${PROJECT_VERSION}\narch ${release_arch}\n")
foreach(driver IN LISTS PLAYER_DRIVERS)
    string(APPEND release "bin/${driver}.dll $<TARGET_FILE:${driver}>\n")
endforeach()
foreach(tool playerhost simplayer)
    string(APPEND release "bin/${tool}.exe $<TARGET_FILE:${tool}>\n")
endforeach()
foreach(driver IN LISTS PLAYER_DRIVERS)
    string(APPEND release "lib/lib${driver}.dll.a ${PLAYER_LIB_DIR}/lib${driver}.dll.a\n")
    string(APPEND release "lib/${driver}.lib ${PLAYER_LIB_DIR}/${driver}.lib\n")
endforeach()
string(APPEND release "include/player_api.h ${PROJECT_SOURCE_DIR}/include/player_api.h\n")
# The front page at the top of the folder; the documents keep the places the READMEs' links point to.
string(APPEND release "README.md ${PROJECT_SOURCE_DIR}/docs/release/README.md\n")
foreach(doc README.md LICENSE CONTRIBUTING.md tools/playerhost/README.md tools/simplayer/README.md
        examples/minimal_host.c examples/runtime_binding.c docs/release/README.md docs/benchmark.md
        docs/reliability.md docs/companion-protocol.md)
    string(APPEND release "share/doc/player-drivers/${doc} ${PROJECT_SOURCE_DIR}/${doc}\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/release/manifest.txt CONTENT "${release}")
