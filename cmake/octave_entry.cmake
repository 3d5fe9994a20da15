# velquin_add_octave_entry(<target> OUTPUT_DIRECTORY <dir>
#                          (FUNCTION <function> | ENTRY <file> NAME <name>)
#                          [SOURCES <file>...] [KERNEL])
#
# A native GNU Octave entry, an oct-file over Octave's own C++ interface:
# <dir>/<function>.oct from gateway/<function>_octave.cpp, with the help
# text of toolbox/<function>.m written into <function>_help.h by
# gateway/write_help_header.m; or <dir>/<name>.oct from the entry file
# ENTRY, whose DEFUN_DLD is <name> (a benchmark's). KERNEL links the
# kernel, SOURCES adds sources. Each in a folder of its own: an oct-file
# shadows a MEX module of its name in the same folder.
#
# Unlike a MEX module it keeps C++ exceptions: Octave's error() ends a call
# by throwing through the entry.
function(velquin_add_octave_entry target)
  cmake_parse_arguments(PARSE_ARGV 1 entry "KERNEL" "FUNCTION;OUTPUT_DIRECTORY;ENTRY;NAME"
                        "SOURCES")
  find_program(MKOCTFILE mkoctfile REQUIRED)
  find_program(OCTAVE_CLI octave-cli REQUIRED)
  foreach(variable OCTINCLUDEDIR OCTLIBDIR)
    execute_process(COMMAND "${MKOCTFILE}" -p ${variable}
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    set(octave_${variable} "${value}")
  endforeach()
  find_library(VELQUIN_LIBOCTINTERP octinterp PATHS "${octave_OCTLIBDIR}" REQUIRED NO_DEFAULT_PATH)
  find_library(VELQUIN_LIBOCTAVE octave PATHS "${octave_OCTLIBDIR}" REQUIRED NO_DEFAULT_PATH)

  if(entry_FUNCTION)
    set(name ${entry_FUNCTION})
    set(source "${PROJECT_SOURCE_DIR}/gateway/${entry_FUNCTION}_octave.cpp")
    set(help_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_help")
    set(help_header "${help_dir}/${entry_FUNCTION}_help.h")
    set(help_file "${PROJECT_SOURCE_DIR}/toolbox/${entry_FUNCTION}.m")
    set(writer "${PROJECT_SOURCE_DIR}/gateway/write_help_header.m")
    add_custom_command(OUTPUT "${help_header}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${help_dir}"
      COMMAND "${OCTAVE_CLI}" --no-gui --norc --quiet --eval
              "addpath('${PROJECT_SOURCE_DIR}/gateway'); write_help_header('${help_file}', '${help_header}')"
      DEPENDS "${help_file}" "${writer}"
      COMMENT "Help of ${entry_FUNCTION}.oct from toolbox/${entry_FUNCTION}.m"
      VERBATIM)
  else()
    set(name ${entry_NAME})
    set(source "${entry_ENTRY}")
    set(help_dir "")
    set(help_header "")
  endif()

  add_library(${target} MODULE "${source}" "${help_header}" ${entry_SOURCES})
  target_include_directories(${target} PRIVATE "${octave_OCTINCLUDEDIR}/.."
                             "${octave_OCTINCLUDEDIR}" ${help_dir}
                             "${PROJECT_SOURCE_DIR}/gateway" "${PROJECT_SOURCE_DIR}/kernel/include")
  target_link_libraries(${target} PRIVATE "${VELQUIN_LIBOCTINTERP}" "${VELQUIN_LIBOCTAVE}")
  if(entry_KERNEL)
    target_link_libraries(${target} PRIVATE velquin_kernel)
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX .oct OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY "${entry_OUTPUT_DIRECTORY}"
    SKIP_BUILD_RPATH ON)
endfunction()
