#!/usr/bin/env bash
# Builds every deliverable into dist/ -- the MATLAB modules of velquin and
# velquinexp for Linux, Windows and both macOS architectures and their MEX
# modules for GNU Octave 7 -- and the two release archives, then runs the
# README's example in GNU Octave, and the way back. Only what the
# deliverables need is installed and built: no test, no benchmark, no
# sanitizer or fuzzing build (scripts/test.sh builds and runs those).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
source scripts/presets.sh
for preset in "${velquin_release_presets[@]}"; do
  echo "=== $preset"
  # A folder of its own, so that the test build's configuration, which
  # needs the test packages, is neither used nor changed.
  cmake --preset "$preset" -B "build/release/$preset" \
    -DVELQUIN_BUILD_TESTS=OFF -DVELQUIN_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "build/release/$preset"
done
# The release archive and the Octave package, from every module now in dist/.
bash scripts/package.sh

echo
echo "dist/:"
ls -l dist
echo
bash scripts/octave.sh --eval "
  addpath('dist');
  X = cat(3, [2 1; 1 2], [3 1; 1 2], diag([1 4]));
  Y = velquin(X)
  M = velquinexp(mean(Y, 3))   % the log-Euclidean mean of the three
"
