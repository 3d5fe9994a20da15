# The macOS bundles of this build's CPU, run here: a Linux process maps
# each with the stand-in platform's Mach-O loader (platform/macho) and calls
# its mexFunction, natively on x86-64 and under qemu-aarch64 in the aarch64
# cross build. The bundles are the deliverables that the macos-x64 or
# macos-arm64 preset left in the macOS presets' dist/, each function's with
# its tests named <prefix>.<function>.*. Where that preset has not run,
# every test that needs its bundle is skipped and names it
# (bundle_from_macos_preset.h). Every test here carries the label of that
# preset, by which scripts/test.sh knows to wait for its build.
#
#   <prefix>.Gateway.*, .Unwinding.*  the gateway tests through the bundle
#   <prefix>.BundleLoader.*           imports bound, changed copies refused
#   <platform>.GuardedCall.*          each guard of the call catching its fault
#                                     (on gateways of the test's own, once)
#   <prefix>.vectors.<path>           the shared test vectors through the
#                                     bundle on one kernel path, bit for bit
#   <prefix>.tails_under_qemu_<cpu>   every tail length through the bundle,
#                                     the ends guarded, under qemu-x86_64 as
#                                     Westmere and Haswell (x86-64 only)
#   <prefix>.kernel_path*             the path the bundle takes for each
#                                     size, from macOS's record as the
#                                     stand-in's sysctlbyname answers it
#                                     (tests/kernel_path_tests.cmake)

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(prefix mexmaci64)
  set(bundle_preset macos-x64)
  set(feature_record MacOs)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(prefix mexmaca64)
  set(bundle_preset macos-arm64)
  set(feature_record None)
else()
  return()
endif()
set(VELQUIN_MACOS_DIST_DIR "${PROJECT_SOURCE_DIR}/dist" CACHE PATH
    "Where the macOS presets leave the bundles that the Linux presets run")
set_property(DIRECTORY PROPERTY LABELS ${bundle_preset})
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(tests_dir "${PROJECT_SOURCE_DIR}/tests")
include("${tests_dir}/kernel_path_tests.cmake")
set(platform ${prefix})
# The exit status of a test program that ctest reports as skipped.
set(skipped_status 77)

add_executable(kernel_path_check kernel_path_check.cpp)
target_link_libraries(kernel_path_check PRIVATE velquin_kernel)
target_compile_definitions(kernel_path_check PRIVATE VELQUIN_SKIPPED_STATUS=${skipped_status})

# The vectors of `function` through its bundle's runner `runner` on
# <path>, on the CPU <emulator> gives ("" for this one), or skipped.
function(velquin_bundle_vectors path emulator)
  add_test(NAME ${prefix}vectors.${path}
           COMMAND sh "${CMAKE_CURRENT_SOURCE_DIR}/bundle_vectors.sh" ${path} "${emulator}"
                   "$<TARGET_FILE:kernel_path_check>" "$<TARGET_FILE:${runner}>" ${function}
                   "${blocks}" "${results}/${path}.txt" "${Python3_EXECUTABLE}"
                   "${tests_dir}/vectors/compare_results.py" "${expected}")
  set_tests_properties(${prefix}vectors.${path} PROPERTIES SKIP_RETURN_CODE ${skipped_status})
endfunction()

# The guards of a bundle's call, on gateways of the test's own: no bundle.
add_executable(${platform}_guarded_call_test guarded_call_test.cpp)
target_link_libraries(${platform}_guarded_call_test PRIVATE velquin_macho_loader
                      GTest::gtest_main)
gtest_discover_tests(${platform}_guarded_call_test TEST_PREFIX "${platform}."
                     DISCOVERY_TIMEOUT ${velquin_discovery_timeout})

foreach(function IN LISTS VELQUIN_FUNCTIONS)
  set(bundle "${VELQUIN_MACOS_DIST_DIR}/${function}.${platform}")
  velquin_function_test_prefix(prefix ${platform} ${function})
  set(test_target ${function}_${platform}_test)
  set(bundle_definitions VELQUIN_MODULE_PATH="${bundle}" VELQUIN_FUNCTION_UNDER_TEST="${function}"
      VELQUIN_BUNDLE_PRESET="${bundle_preset}" VELQUIN_SKIPPED_STATUS=${skipped_status})
  add_executable(${test_target} ${tests_dir}/gateway/gateway_test.cpp
                 ${tests_dir}/windows/unwind_test.cpp ${tests_dir}/gateway/loaded_gateway_macho.cpp
                 bundle_loader_test.cpp)
  target_include_directories(${test_target} PRIVATE ${tests_dir}/gateway ${tests_dir}/support
                             ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${test_target} PRIVATE velquin_kernel velquin_macho_loader
                        velquin_function_table velquin_gateway_header GTest::gtest_main)
  target_compile_definitions(${test_target} PRIVATE ${bundle_definitions})
  gtest_discover_tests(${test_target} TEST_PREFIX "${prefix}" DISCOVERY_TIMEOUT ${velquin_discovery_timeout}
                       PROPERTIES SKIP_RETURN_CODE ${skipped_status})

  # The shared test vectors: the vectors' runner with its stack operation
  # answered by the bundle's mexFunction, on each path the bundle's
  # dispatcher can take.
  set(runner run_blocks_through_${function}_${platform})
  add_executable(${runner} ${tests_dir}/windows/run_blocks_through_module.cpp
                 ${tests_dir}/gateway/loaded_gateway_macho.cpp)
  target_include_directories(${runner} PRIVATE
    ${tests_dir}/gateway ${tests_dir}/support "${PROJECT_SOURCE_DIR}/kernel/include"
    ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${runner} PRIVATE velquin_macho_loader velquin_function_table
                        velquin_gateway_header)
  target_compile_definitions(${runner} PRIVATE ${bundle_definitions})

  # The path the bundle takes for each size: from this CPU's record
  # (natively and on qemu's models) and, for macOS's rule for the AVX-512
  # state, from a record that says AVX-512F is usable on a CPU whose XCR0
  # shows its state off (qemu's Haswell: the path is taken, its entry
  # replaced by a marker), that says it is not, or that lacks its name.
  set(path_test ${function}_${platform}_path_test)
  add_executable(${path_test} ${tests_dir}/gateway/kernel_path_taken.cpp
                 ${tests_dir}/gateway/loaded_gateway_macho.cpp
                 ${tests_dir}/gateway/image_under_test_macho.cpp)
  target_include_directories(${path_test} PRIVATE ${tests_dir}/gateway ${tests_dir}/support
                             ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${path_test} PRIVATE velquin_kernel velquin_macho_loader)
  target_compile_definitions(${path_test} PRIVATE ${bundle_definitions}
                             VELQUIN_MODULE_FEATURE_RECORD=${feature_record})
  set(skipped_when_absent SKIP_RETURN_CODE ${skipped_status})
  velquin_kernel_path_tests(${prefix}kernel_path PROPERTIES ${skipped_when_absent}
                            COMMAND ${path_test})
  if(platform STREQUAL "mexmaci64")
    foreach(answer unusable absent)
      add_test(NAME ${prefix}kernel_path_avx512f_${answer} COMMAND ${path_test})
      set_tests_properties(${prefix}kernel_path_avx512f_${answer} PROPERTIES
        ENVIRONMENT VELQUIN_MACOS_AVX512F=${answer} ${skipped_when_absent})
    endforeach()
    if(NOT DEFINED velquin_sanitizers)
      add_test(NAME ${prefix}kernel_path_avx512f_usable_under_qemu_Haswell
               COMMAND "${VELQUIN_QEMU_X86_64}" -cpu Haswell "$<TARGET_FILE:${path_test}>" avx512f)
      set_tests_properties(${prefix}kernel_path_avx512f_usable_under_qemu_Haswell PROPERTIES
        ENVIRONMENT VELQUIN_MACOS_AVX512F=usable ${skipped_when_absent})
    endif()
  endif()

  velquin_function_vectors(blocks expected ${function})
  set(results "${CMAKE_CURRENT_BINARY_DIR}/${function}-${platform}-results")
  file(MAKE_DIRECTORY "${results}")
  if(platform STREQUAL "mexmaci64")
    # AVX-512F on this CPU where it has it; AVX2 and SSE2 on CPUs that qemu
    # emulates (with AVX2 but no AVX-512F, and without AVX). qemu cannot run
    # a program built with AddressSanitizer, so the sanitizer builds run
    # the native one only.
    velquin_bundle_vectors(avx512f "")
    if(NOT DEFINED velquin_sanitizers)
      find_program(VELQUIN_QEMU_X86_64 qemu-x86_64 REQUIRED)
      velquin_bundle_vectors(avx2 "${VELQUIN_QEMU_X86_64} -cpu Haswell")
      velquin_bundle_vectors(sse2 "${VELQUIN_QEMU_X86_64} -cpu Westmere")
      # Every tail length through the bundle, the arrays' ends guarded, on
      # the CPUs whose masked loads qemu carries out (and faults on past
      # the end).
      foreach(cpu Westmere Haswell)
        add_test(NAME ${prefix}tails_under_qemu_${cpu}
                 COMMAND "${VELQUIN_QEMU_X86_64}" -cpu ${cpu} "$<TARGET_FILE:${test_target}>"
                         --gtest_filter=Gateway.StacksOfEveryTailLengthGiveTheKernelsResults)
        set_tests_properties(${prefix}tails_under_qemu_${cpu} PROPERTIES SKIP_RETURN_CODE ${skipped_status})
      endforeach()
    endif()
  else()
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    velquin_bundle_vectors(neon "${emulator}")
  endif()
endforeach()
