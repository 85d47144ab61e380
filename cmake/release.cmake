# The release tree: what `cmake --install` of a preset lays out is exactly what the zip of that
# architecture holds (scripts/make-release installs and packs it), so this file is the one list of
# what ships. The version is the project's, the one that every VERSIONINFO carries.
include(CMakePackageConfigHelpers)
# Errors still show; the file-by-file lines would only bury them.
set(CMAKE_INSTALL_MESSAGE NEVER)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(release_arch win32)
else()
    set(release_arch win64)
endif()
# What scripts/make-release names the zip after.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/release/release.txt
    CONTENT "version ${PROJECT_VERSION}\narch ${release_arch}\n")

set(doc_dir share/doc/player-drivers)
set(shipped_programs ${PLAYER_DRIVERS} playerhost simplayer sessionbridge)
# testing/: the stand-in of the media session service and its registration, for trying tern under Wine
# (which has no such service), with its page. Test tools, never needed on Windows; they carry no
# VERSIONINFO and no debug file.
set(testing_programs sessionstand sessionstand_reg)

# bin/: the drivers and the three tools exactly as built. A driver's import libraries come from the
# export list (players/CMakeLists.txt), not from the linker, so only the DLL is taken from the target.
foreach(program IN LISTS shipped_programs)
    install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION bin)
endforeach()

foreach(program IN LISTS testing_programs)
    install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION testing)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/tools/sessionstand/README.md DESTINATION testing)

# lib/: both import libraries of each driver, the CMake package and the pkg-config files.
foreach(driver IN LISTS PLAYER_DRIVERS)
    install(FILES ${PLAYER_LIB_DIR}/lib${driver}.dll.a ${PLAYER_LIB_DIR}/${driver}.lib DESTINATION lib)
    set(DRIVER ${driver})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/player-drivers.pc.in
        ${CMAKE_BINARY_DIR}/release/pkgconfig/player-drivers-${driver}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/release/pkgconfig/player-drivers-${driver}.pc DESTINATION lib/pkgconfig)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/PlayerDriversConfig.cmake.in
    ${CMAKE_BINARY_DIR}/release/cmake/PlayerDriversConfig.cmake @ONLY)
# Same major version, same pointer size: a 64-bit project is refused the 32-bit tree and the reverse.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/release/cmake/PlayerDriversConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/release/cmake/PlayerDriversConfig.cmake
    ${CMAKE_BINARY_DIR}/release/cmake/PlayerDriversConfigVersion.cmake DESTINATION lib/cmake/PlayerDrivers)

install(FILES ${PROJECT_SOURCE_DIR}/include/player_api.h ${PROJECT_SOURCE_DIR}/include/player_companion.h
    DESTINATION include)

# The front page and the example CMake project ask find_package for this release's version: their
# token @PLAYER_FIND_VERSION@ becomes major.minor here, so that the version is kept in one place. The
# token is replaced alone (the page's stdcall names hold other @s).
set(versioned_docs docs/release/README.md examples/cmake/CMakeLists.txt)
foreach(doc IN LISTS versioned_docs)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${doc})
    file(READ ${PROJECT_SOURCE_DIR}/${doc} text)
    string(REPLACE "@PLAYER_FIND_VERSION@" "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}" text "${text}")
    set(out ${CMAKE_BINARY_DIR}/release/versioned/${doc})
    set(written "")
    if(EXISTS ${out})
        file(READ ${out} written)
    endif()
    if(NOT written STREQUAL text)
        file(WRITE ${out} "${text}")
    endif()
endforeach()
# The front page at the top; the documents below keep the places the README's links point to.
install(FILES ${CMAKE_BINARY_DIR}/release/versioned/docs/release/README.md DESTINATION .)
foreach(doc README.md CHANGELOG.md LICENSE THIRD-PARTY-NOTICES CONTRIBUTING.md tools/playerhost/README.md
        tools/simplayer/README.md tools/sessionbridge/README.md examples/minimal_host.c examples/runtime_binding.c examples/plugin_host.c
        examples/cmake/CMakeLists.txt
        docs/release/README.md docs/benchmark.md docs/reliability.md docs/companion-protocol.md docs/debugging.md)
    get_filename_component(dir ${doc} DIRECTORY)
    set(from ${PROJECT_SOURCE_DIR}/${doc})
    if(doc IN_LIST versioned_docs)
        set(from ${CMAKE_BINARY_DIR}/release/versioned/${doc})
    endif()
    install(FILES ${from} DESTINATION ${doc_dir}/${dir})
endforeach()

# A link map of every shipped program (testing/'s too), for the check that THIRD-PARTY-NOTICES names every library
# linked into one (scripts/check-notices).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/linkmaps)
foreach(program IN LISTS shipped_programs testing_programs)
    target_link_options(${program} PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/linkmaps/${program}.map)
endforeach()

# The symbols zip (cmake --install --component symbols, which a plain install leaves out): for each
# shipped program its debug file (cmake/symbols.cmake) and its link map, in a folder per width.
foreach(program IN LISTS shipped_programs)
    install(FILES ${PLAYER_SYMBOLS_DIR}/$<TARGET_FILE_NAME:${program}>.debug
        ${CMAKE_BINARY_DIR}/linkmaps/${program}.map DESTINATION ${release_arch} COMPONENT symbols EXCLUDE_FROM_ALL)
endforeach()
