#!/bin/sh
# The shared test vectors through a macOS bundle on one kernel path: the
# skipped status (kernel_path_check's or the runner's) when the CPU,
# perhaps emulated, takes another path or the bundle is absent; otherwise
# the results must be the committed ones, bit for bit.
#
# Usage: bundle_vectors.sh PATH EMULATOR CHECKER RUNNER FUNCTION BLOCKS RESULTS PYTHON COMPARE
#                          EXPECTED
#   EMULATOR  the command, split at spaces, that runs CHECKER and RUNNER
#             (qemu with a CPU model), or an empty word to run them here
#   FUNCTION  the bundle's function, velquin or velquinexp
set -eu
path=$1 emulator=$2 checker=$3 runner=$4 function=$5 blocks=$6 results=$7
python=$8 compare=$9 expected=${10}

$emulator "$checker" "$path" || exit $?
$emulator "$runner" "$function" "$blocks" "$results"
exec "$python" "$compare" "$expected" "$results"
