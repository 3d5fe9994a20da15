# What every function's tests share, in each build that tests its modules.
#
# velquin_function_test_prefix(<out> <harness> <function>): the prefix of
# the test names of one function's run of a harness, "<harness>.<function>."
# for every function alike (gateway.velquin.*, octave.native.velquinexp.*),
# so that ctest -R '\.velquinexp\.' runs one function's and
# -R '^octave\.native\.' one harness's.
function(velquin_function_test_prefix out harness function)
  if(NOT function IN_LIST VELQUIN_FUNCTIONS)
    message(FATAL_ERROR "${function} is not in cmake/matrix_functions.txt")
  endif()
  set(${out} "${harness}.${function}." PARENT_SCOPE)
endfunction()

# velquin_function_vectors(<blocks> <expected> <function>): the shared test
# vectors of a function, as the table gives them (cmake/matrix_functions.txt),
# as full paths.
function(velquin_function_vectors blocks expected function)
  if(NOT function IN_LIST VELQUIN_FUNCTIONS)
    message(FATAL_ERROR "${function} is not in cmake/matrix_functions.txt")
  endif()
  set(vectors "${PROJECT_SOURCE_DIR}/tests/vectors")
  set(${blocks} "${vectors}/${VELQUIN_FUNCTION_${function}_BLOCKS}" PARENT_SCOPE)
  set(${expected} "${vectors}/${VELQUIN_FUNCTION_${function}_EXPECTED}" PARENT_SCOPE)
endfunction()

# velquin_discover_function_tests(<target> <harness> [<gtest_discover_tests option>...]):
# the tests of a program that runs every function, each function's named by
# velquin_function_test_prefix: those whose parameter names begin with the
# function's name (<function>_<path>).
function(velquin_discover_function_tests target harness)
  foreach(function IN LISTS VELQUIN_FUNCTIONS)
    velquin_function_test_prefix(prefix ${harness} ${function})
    gtest_discover_tests(${target} TEST_PREFIX "${prefix}" TEST_FILTER "*/${function}_*"
                         ${ARGN})
  endforeach()
endfunction()
