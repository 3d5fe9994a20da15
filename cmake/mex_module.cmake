# velquin_add_mex_module(<target> SUFFIX <ext>)
#
# One MEX module from the one gateway source and the kernel. The module
# needs no C++ runtime: no exceptions of its own, no RTTI. It keeps unwind
# tables, because the host ends a call by unwinding through mexFunction
# (GNU Octave throws a C++ exception from mexErrMsgTxt). Only mexFunction
# is exported, by each platform's export list. Every module lands in dist/.
function(velquin_add_mex_module target)
  cmake_parse_arguments(PARSE_ARGV 1 module "" "SUFFIX" "")
  add_library(${target} MODULE "${PROJECT_SOURCE_DIR}/gateway/velquin.cpp")
  target_link_libraries(${target} PRIVATE velquin_kernel)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME velquin
    SUFFIX "${module_SUFFIX}"
    # The host finds its libraries itself; a module carries no search path
    # of the machine that built it.
    SKIP_BUILD_RPATH ON)
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE
      -fno-exceptions -fno-rtti -fasynchronous-unwind-tables)
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE
      "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports/linux.map")
  endif()
  # A target of its own, run on every build, so that dist/ is refilled even
  # when the module itself is up to date.
  add_custom_target(${target}_to_dist ALL
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELQUIN_DIST_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_FILE:${target}>"
            "${VELQUIN_DIST_DIR}/"
    VERBATIM)
  add_dependencies(${target}_to_dist ${target})
endfunction()
