# Shared part of the macOS toolchains: cross-builds a Mach-O MEX bundle on
# Linux with clang and lld's Mach-O linker. No macOS SDK exists here, so
# nothing of the target's system is used: every declaration comes from
# clang's own resource headers or from the project, and every library the
# bundle links comes from the project's text stubs (platform/darwin/).
#
# Set before including: VELQUIN_MACOS_TRIPLE (arch-apple-macosN).
set(CMAKE_SYSTEM_NAME Darwin)

find_program(VELQUIN_CLANG NAMES clang clang-14 REQUIRED)
find_program(VELQUIN_CLANGXX NAMES clang++ clang++-14 REQUIRED)
# The linker of clang's own LLVM first: Debian puts the plain name only in
# LLVM's folder and a versioned one on the PATH.
file(REAL_PATH "${VELQUIN_CLANG}" velquin_clang_real)
get_filename_component(velquin_llvm_bin "${velquin_clang_real}" DIRECTORY)
find_program(VELQUIN_LD64_LLD NAMES ld64.lld ld64.lld-14
             HINTS "${velquin_llvm_bin}" REQUIRED)

set(CMAKE_C_COMPILER "${VELQUIN_CLANG}")
set(CMAKE_CXX_COMPILER "${VELQUIN_CLANGXX}")
set(CMAKE_C_COMPILER_TARGET "${VELQUIN_MACOS_TRIPLE}")
set(CMAKE_CXX_COMPILER_TARGET "${VELQUIN_MACOS_TRIPLE}")
# The triple carries the minimum macOS version; no SDK, no -arch.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "No SDK: the project's stubs stand in")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "Given by the target triple")

# Only clang's resource headers (stddef.h, stdint.h, intrinsics) and the
# project's: no header of this Linux machine may reach a Darwin object.
# Freestanding, so clang's stdint.h and intrinsic headers never look for a
# C library behind them.
set(CMAKE_C_FLAGS_INIT "-nostdlibinc -ffreestanding")
set(CMAKE_CXX_FLAGS_INIT "-nostdlibinc -nostdinc++ -ffreestanding")

# lld speaks the newer ld64 option set (-platform_version); tell the driver.
# The compile flags repeat on the link line, where the include ones mean
# nothing.
set(velquin_macos_link_flags
    "-fuse-ld=${VELQUIN_LD64_LLD} -mlinker-version=711 -Qunused-arguments")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${velquin_macos_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${velquin_macos_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${velquin_macos_link_flags}")

# The driver adds include and library paths from these variables even with
# -nostdlibinc; a build for another system must not inherit this machine's.
set(velquin_clean_environment env -u CPATH -u C_INCLUDE_PATH
    -u CPLUS_INCLUDE_PATH -u OBJC_INCLUDE_PATH -u LIBRARY_PATH)
set(CMAKE_C_COMPILER_LAUNCHER ${velquin_clean_environment})
set(CMAKE_CXX_COMPILER_LAUNCHER ${velquin_clean_environment})
set(CMAKE_C_LINKER_LAUNCHER ${velquin_clean_environment})
set(CMAKE_CXX_LINKER_LAUNCHER ${velquin_clean_environment})

# CMake's compiler checks run before the project's link stubs exist, so
# they build a static library instead of linking a Darwin executable.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Programs found are tools that run here (the LLVM tools of the tests).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
