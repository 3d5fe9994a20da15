# Injected after project() by the sanitize and fuzz presets
# (CMAKE_PROJECT_INCLUDE): every target built with AddressSanitizer and
# UndefinedBehaviorSanitizer, any report fatal.
#
# All of them share the sanitizer runtime as a shared library, so that the
# executables, the stand-in libraries and the dlopen'ed MEX module use one
# runtime and the module links with no undefined symbol left; the runtime's
# folder goes into each binary's search path so that tests run as built.
#
# VELQUIN_BUILD_FUZZERS adds the coverage instrumentation of libFuzzer; the
# fuzz targets link the libFuzzer driver, which needs the runtime linked in
# statically (it must come first), and load no module.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the sanitizer builds need Clang")
endif()
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" --print-runtime-dir
                OUTPUT_VARIABLE velquin_sanitizer_runtime_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(velquin_sanitizers address,undefined)
if(VELQUIN_BUILD_FUZZERS)
  string(APPEND velquin_sanitizers ",fuzzer-no-link")
endif()
add_compile_options(-fsanitize=${velquin_sanitizers} -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=${velquin_sanitizers})
if(NOT VELQUIN_BUILD_FUZZERS)
  add_link_options(-shared-libsan "-Wl,-rpath,${velquin_sanitizer_runtime_dir}")
endif()
