# velquin_add_mex_module(<target> FUNCTION <function> [OCTAVE] [TO_DIST]
#                        [ENTRY <file>] [SOURCES <file>...] [LIBRARIES <lib>...]
#                        [COMPILE_OPTIONS <opt>...] [LINK_OPTIONS <opt>...]
#                        [LINKER_LANGUAGE <lang>] [OUTPUT_DIRECTORY <dir>])
#
# The MEX module of a function of the table (VELQUIN_FUNCTIONS), named
# <function> with the host's extension: the one MEX entry,
# gateway/mex_entry.cpp, compiled with the function's row
# (velquin_function_definitions), and the kernel. MATLAB's module for the
# platform being built for (its settings and file extension come from
# cmake/platforms/<system>.cmake), or with OCTAVE GNU Octave's.
# The module needs no C++ runtime: no exceptions of its own, no RTTI. It
# keeps unwind tables, because the host ends a call by unwinding through
# mexFunction (GNU Octave throws a C++ exception from mexErrMsgTxt).
#
# TO_DIST copies the module into dist/ on every build. ENTRY, in place of
# FUNCTION, is an entry file of its own, built without the kernel and named
# after the file: the benchmarks' host floor (gateway/mex_floor.cpp). The other options are for
# modules built wrong on purpose, which the structure tests must reject:
# extra sources and libraries, and options that come after the platform's
# own (so they win where they disagree).
function(velquin_add_mex_module target)
  cmake_parse_arguments(PARSE_ARGV 1 module "OCTAVE;TO_DIST"
    "FUNCTION;ENTRY;LINKER_LANGUAGE;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES;COMPILE_OPTIONS;LINK_OPTIONS")
  if(module_ENTRY)
    add_library(${target} MODULE "${module_ENTRY}" ${module_SOURCES})
    get_filename_component(module_FUNCTION "${module_ENTRY}" NAME_WE)
  else()
    add_library(${target} MODULE "${PROJECT_SOURCE_DIR}/gateway/mex_entry.cpp" ${module_SOURCES})
    velquin_function_definitions(definitions ${module_FUNCTION})
    target_compile_definitions(${target} PRIVATE ${definitions})
    target_link_libraries(${target} PRIVATE velquin_kernel)
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${module_FUNCTION}
    # The host finds its libraries itself; a module carries no search path
    # of the machine that built it.
    SKIP_BUILD_RPATH ON)
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE
      -fno-exceptions -fno-rtti -fasynchronous-unwind-tables)
  endif()
  if(module_OCTAVE)
    velquin_octave_module_settings(${target})
  else()
    velquin_matlab_module_settings(${target})
    set_target_properties(${target} PROPERTIES SUFFIX ".${VELQUIN_MATLAB_PLATFORM}")
  endif()
  target_link_libraries(${target} PRIVATE ${module_LIBRARIES})
  target_compile_options(${target} PRIVATE ${module_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE ${module_LINK_OPTIONS})
  if(module_LINKER_LANGUAGE)
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE ${module_LINKER_LANGUAGE})
  endif()
  if(module_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${module_OUTPUT_DIRECTORY}")
  endif()
  if(module_TO_DIST)
    # A target of its own, run on every build, so that dist/ is refilled
    # even when the module itself is up to date.
    add_custom_target(${target}_to_dist ALL
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELQUIN_DIST_DIR}"
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_FILE:${target}>"
              "${VELQUIN_DIST_DIR}/"
      VERBATIM)
    add_dependencies(${target}_to_dist ${target})
  endif()
endfunction()

# GNU Octave: its own mex.h; the interpreter resolves the MEX operations
# when it loads the module.
function(velquin_octave_module_settings target)
  find_program(MKOCTFILE mkoctfile REQUIRED)
  execute_process(COMMAND "${MKOCTFILE}" -p OCTINCLUDEDIR
                  OUTPUT_VARIABLE octave_include_dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  target_include_directories(${target} PRIVATE "${octave_include_dir}")
  set_target_properties(${target} PROPERTIES SUFFIX .mex)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    velquin_export_only_mex_function(${target})
  endif()
endfunction()

# The settings of MATLAB's modules on each platform: the platform's name,
# which is the modules' file extension and ends their targets' names
# (<function>_<platform>), and velquin_matlab_module_settings().
set(velquin_platform_file "${CMAKE_CURRENT_LIST_DIR}/platforms/${CMAKE_SYSTEM_NAME}.cmake")
if(EXISTS "${velquin_platform_file}")
  include("${velquin_platform_file}")
else()
  function(velquin_matlab_module_settings target)
    message(FATAL_ERROR "no MATLAB module settings for ${CMAKE_SYSTEM_NAME}")
  endfunction()
endif()
