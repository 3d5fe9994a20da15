# Cross-building for Windows x64 with MinGW-w64 (GCC), from Linux.
#
# The posix thread model, whose C++ runtime has the whole standard library
# (std::mutex included) over winpthread; programs that use it link it in
# statically. Programs built for the target (tests) run under Wine, which
# ctest uses as the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(velquin_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${velquin_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${velquin_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${velquin_mingw}-windres)
set(CMAKE_DLLTOOL ${velquin_mingw}-dlltool)
set(CMAKE_OBJDUMP ${velquin_mingw}-objdump)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${velquin_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian keeps the 64-bit loader out of PATH.
find_program(VELQUIN_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine)
if(VELQUIN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VELQUIN_WINE64}")
endif()
