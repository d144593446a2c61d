# Cross build for 64-bit Windows with Debian's mingw-w64 (GCC, posix threads), run under wine.
# The -posix compilers are named explicitly: the -win32 ones lack std::mutex and std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARSEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARSEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARSEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARSEL_MINGW_TRIPLET}-windres)

# Headers and libraries come from the mingw tree only: the build machine's /usr/include (glibc)
# would shadow mingw's own headers.
set(CMAKE_FIND_ROOT_PATH /usr/${TARSEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in: no runtime DLLs to ship beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test discovery and ctest start the programs through wine. A build without tests (the release
# that scripts/package --windows ships) needs no wine: CMakeLists.txt asks for it only with tests.
find_program(TARSEL_WINE NAMES wine)
if(TARSEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TARSEL_WINE})
endif()
