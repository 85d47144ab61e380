# Shared part of the two cross toolchains (Debian's mingw-w64); MINGW_TRIPLE is set by the includer.
set(CMAKE_SYSTEM_NAME Windows)
# The -posix variant: GoogleTest needs std::mutex; the drivers themselves use no threads.
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Every test runs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
