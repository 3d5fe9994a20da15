# What every function's tests share, in each build that tests its modules.
#
# velquin_function_test_prefix(<out> <harness> <function>): the prefix of
# the test names of one function's run of a harness, "<harness>." for
# velquin and "<harness>.<function>." for every other function.
function(velquin_function_test_prefix out harness function)
  if(function STREQUAL "velquin")
    set(${out} "${harness}." PARENT_SCOPE)
  else()
    set(${out} "${harness}.${function}." PARENT_SCOPE)
  endif()
endfunction()

# velquin_function_vectors(<blocks> <expected> <function>): the shared test
# vectors of a function, tests/vectors/blocks.txt with expected_results.txt
# for velquin and exp_blocks.txt with exp_expected_results.txt for
# velquinexp, as full paths.
function(velquin_function_vectors blocks expected function)
  set(vectors "${PROJECT_SOURCE_DIR}/tests/vectors")
  if(function STREQUAL "velquin")
    set(${blocks} "${vectors}/blocks.txt" PARENT_SCOPE)
    set(${expected} "${vectors}/expected_results.txt" PARENT_SCOPE)
  else()
    set(${blocks} "${vectors}/exp_blocks.txt" PARENT_SCOPE)
    set(${expected} "${vectors}/exp_expected_results.txt" PARENT_SCOPE)
  endif()
endfunction()
