# Cross build for 32-bit Windows with Debian's mingw-w64 (i686).
#
# The -posix compilers are used because the default win32 thread model has no std::mutex or
# std::thread. Everything is linked statically so that Horavell.exe and the test executables
# need nothing beyond the system's own DLLs; that is also what lets Wine run them without
# copying the compiler's runtime DLLs next to them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(HORAVELL_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${HORAVELL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HORAVELL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${HORAVELL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HORAVELL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test executables run under Wine, in a throw-away prefix of the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/win32/wine-run.sh")
