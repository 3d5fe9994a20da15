# velquin_kernel_path_tests(<name> [WINE] [PROPERTIES <property> <value>...]
#                           COMMAND <command>...)
#
# Which kernel path a deliverable takes for each size of stack, from the
# record of the CPU's features that it reads (tests/support/
# kernel_path_probe.h): <name> on this CPU, and on x86-64
# <name>_under_qemu_<model> on each CPU model of qemu-x86_64 below, with
# the widest path that model has given to the command as its last
# argument. The command runs natively, or for WINE under Wine, where qemu
# runs Wine itself (VELQUIN_WINE_EMULATOR, tests/windows/wine_run.sh).
# A program built with AddressSanitizer cannot run under qemu: the
# sanitizer builds run the native test alone.

# qemu's CPU models, each with the widest kernel path it has (qemu has no
# AVX-512).
set(velquin_emulated_cpus Westmere=sse2 Haswell=avx2)

function(velquin_kernel_path_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 probe "WINE" "" "PROPERTIES;COMMAND")
  # A target first runs through the build's emulator, if any (CMake's rule
  # for add_test); under qemu-x86_64 it is named by its file.
  set(arguments ${probe_COMMAND})
  list(POP_FRONT arguments program)
  set(program_file "${program}")
  if(TARGET ${program})
    set(program_file "$<TARGET_FILE:${program}>")
  endif()
  add_test(NAME ${name} COMMAND ${probe_COMMAND})
  if(probe_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${probe_PROPERTIES})
  endif()
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" OR DEFINED velquin_sanitizers)
    return()
  endif()
  find_program(VELQUIN_QEMU_X86_64 qemu-x86_64 REQUIRED)
  foreach(model_path IN LISTS velquin_emulated_cpus)
    string(REPLACE "=" ";" model_path "${model_path}")
    list(GET model_path 0 model)
    list(GET model_path 1 widest)
    set(emulated ${name}_under_qemu_${model})
    set(emulator "${VELQUIN_QEMU_X86_64}" -cpu ${model})
    if(probe_WINE)
      add_test(NAME ${emulated} COMMAND ${probe_COMMAND} ${widest})
    else()
      add_test(NAME ${emulated} COMMAND ${emulator} "${program_file}" ${arguments} ${widest})
    endif()
    if(probe_PROPERTIES)
      set_tests_properties(${emulated} PROPERTIES ${probe_PROPERTIES})
    endif()
    if(probe_WINE)
      list(JOIN emulator " " emulator)
      set_property(TEST ${emulated} APPEND PROPERTY ENVIRONMENT "VELQUIN_WINE_EMULATOR=${emulator}")
    endif()
  endforeach()
endfunction()
