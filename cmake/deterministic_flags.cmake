# Every target of the project keeps the kernel's fixed order of operations:
# no contraction into fused multiply-add, no fast-math reassociation.
# -fno-math-errno changes no value; it only lets sqrt stay one instruction.
if(MSVC)
  add_compile_options(/fp:precise)
else()
  add_compile_options(-ffp-contract=off -fno-fast-math -fno-math-errno
                      -Wall -Wextra)
endif()

# A function of the blocks added to MatrixFunction, or an elementary
# function to ElementaryFunction, stops the build at every switch on it
# that does not name it yet, in every target: the kernel, the gateways, the
# tests, the fuzzers and the benchmarks.
if(NOT MSVC)
  add_compile_options(-Werror=switch)
endif()
