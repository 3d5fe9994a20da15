# velquin_add_octave_modules(<target> OUTPUT_DIRECTORY <dir> MODULES <name>...
#                            [ALL] [MAKE_TARGETS <make target>...]
#                            [OBJECTS_OF <target>])
#
# Native GNU Octave modules, oct-files over Octave's own C++ interface, by
# their one recipe: the package's Makefile (packaging/octave/Makefile), which
# pkg install and build_velquin run too, run here in the source tree with
# this build's folders for its objects and the modules, <dir>/<name>.oct,
# and this build's C++ compiler, which mkoctfile takes from CXX. The target
# runs make whenever it is built, which rebuilds what changed; ALL builds it
# with every build. By default the make target is the modules of every
# function of the table. Each in a folder of its own: an oct-file shadows a
# MEX module of its name in the same folder. OBJECTS_OF another such
# target builds after it, on its objects, rather than compiling the kernel
# again.
find_program(VELQUIN_MAKE NAMES make gmake)
function(velquin_add_octave_modules target)
  cmake_parse_arguments(PARSE_ARGV 1 octave "ALL" "OUTPUT_DIRECTORY;OBJECTS_OF"
                        "MODULES;MAKE_TARGETS")
  find_program(MKOCTFILE mkoctfile REQUIRED)
  find_program(OCTAVE_CLI octave-cli REQUIRED)
  if(NOT VELQUIN_MAKE)
    message(FATAL_ERROR "the native Octave modules are built by make: not found")
  endif()
  if(NOT octave_MAKE_TARGETS)
    set(octave_MAKE_TARGETS modules)
  endif()
  list(TRANSFORM octave_MODULES PREPEND "${octave_OUTPUT_DIRECTORY}/")
  list(TRANSFORM octave_MODULES APPEND ".oct")
  if(octave_ALL)
    set(in_all ALL)
  else()
    set(in_all "")
  endif()
  set(objects "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  if(octave_OBJECTS_OF)
    get_target_property(objects ${octave_OBJECTS_OF} VELQUIN_OCTAVE_OBJECTS)
  endif()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  add_custom_target(${target} ${in_all}
    COMMAND "${CMAKE_COMMAND}" -E env "CXX=${CMAKE_CXX_COMPILER}"
            "${VELQUIN_MAKE}" --no-print-directory -C "${PROJECT_SOURCE_DIR}"
            -f packaging/octave/Makefile -j ${cores}
            "MKOCTFILE=${MKOCTFILE}" "OCTAVE=${OCTAVE_CLI}"
            "OUT=${octave_OUTPUT_DIRECTORY}" "OBJECTS=${objects}"
            ${octave_MAKE_TARGETS}
    BYPRODUCTS ${octave_MODULES}
    COMMENT "Octave modules by packaging/octave/Makefile: ${octave_MODULES}"
    VERBATIM)
  set_target_properties(${target} PROPERTIES VELQUIN_OCTAVE_OBJECTS "${objects}")
  if(octave_OBJECTS_OF)
    add_dependencies(${target} ${octave_OBJECTS_OF})
  endif()
endfunction()
