# Cross building for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix).
# The -posix compilers carry the C++ threads the tests' GoogleTest uses; with
# -static nothing of them is left to ship beside the program.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Tests then run through Wine (see scripts/test-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIVLAR_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIVLAR_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIVLAR_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TIVLAR_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TIVLAR_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TIVLAR_WINE NAMES wine wine64)
if(TIVLAR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TIVLAR_WINE})
endif()

# zlib (Debian: libz-mingw-w64-dev) linked in statically, not as zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
set(ZLIB_LIBRARY ${CMAKE_FIND_ROOT_PATH}/lib/libz.a CACHE FILEPATH "zlib for the Windows build")
