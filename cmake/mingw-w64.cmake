# The Windows build (build-windows/, ./run.sh --windows): zkedit.exe cross-compiled with
# Debian's mingw-w64 (the posix thread model, for std::thread and std::mutex), linked
# statically so that the program is one file, and run here under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZK_MINGW x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${ZK_MINGW}-g++-posix)
set(CMAKE_C_COMPILER ${ZK_MINGW}-gcc-posix)
set(CMAKE_RC_COMPILER ${ZK_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests and tools run under wine, quietly, in a prefix of the build's own (made on first
# use), with no display: the programs are console programs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../.ci/wine.sh)
