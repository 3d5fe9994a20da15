# Sourced by the scripts that handle every function's files (package.sh,
# tests/package/run_tests.sh, bench/run_benchmarks.sh): the functions of
# the blocks, the first word of each line of cmake/matrix_functions.txt that
# is not a comment, in velquin_functions.
mapfile -t velquin_functions < <(awk 'NF && $1 !~ /^#/ { print $1 }' \
                                   "$(dirname "${BASH_SOURCE[0]}")/../cmake/matrix_functions.txt")
