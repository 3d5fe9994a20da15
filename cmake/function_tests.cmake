# What every function's tests share, in each build that tests its modules.
#
# velquin_function_test_prefix(<out> <harness> <function>): the prefix of
# the test names of one function's run of a harness, "<harness>." for the
# first function of the table (velquin), whose tests carry no function
# name, and "<harness>.<function>." for every other.
function(velquin_function_test_prefix out harness function)
  list(GET VELQUIN_FUNCTIONS 0 first)
  if(function STREQUAL first)
    set(${out} "${harness}." PARENT_SCOPE)
  else()
    set(${out} "${harness}.${function}." PARENT_SCOPE)
  endif()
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
