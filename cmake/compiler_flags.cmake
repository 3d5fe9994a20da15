# Every target of the project takes the flags of cmake/compiler_flags.txt
# for its compiler: the C++ standard, as CMAKE_CXX_STANDARD, and the
# kernel's fixed order of operations, for every source. Warnings are the
# build's own.
set(velquin_flags_file "${PROJECT_SOURCE_DIR}/cmake/compiler_flags.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${velquin_flags_file}")
if(MSVC)
  set(velquin_compilers msvc)
else()
  set(velquin_compilers gnu)
endif()
file(STRINGS "${velquin_flags_file}" velquin_flag_lines REGEX "^${velquin_compilers}[ \t]")
foreach(line IN LISTS velquin_flag_lines)
  string(REGEX REPLACE "^${velquin_compilers}[ \t]+" "" flag "${line}")
  if(flag MATCHES "^[-/]std:?=?c\\+\\+([0-9]+)$")
    set(CMAKE_CXX_STANDARD ${CMAKE_MATCH_1})
  else()
    add_compile_options(${flag})
  endif()
endforeach()
if(NOT CMAKE_CXX_STANDARD)
  message(FATAL_ERROR "cmake/compiler_flags.txt: no C++ standard for ${velquin_compilers}")
endif()
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT MSVC)
  add_compile_options(-Wall -Wextra)
endif()

# A function of the blocks added to MatrixFunction, or an elementary
# function to ElementaryFunction, stops the build at every switch on it
# that does not name it yet, in every target: the kernel, the gateways, the
# tests, the fuzzers and the benchmarks. CMake's builds only: a user's mex
# or mkoctfile build should not stop on a warning.
if(NOT MSVC)
  add_compile_options(-Werror=switch)
endif()
