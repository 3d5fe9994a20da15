#!/usr/bin/env bash
# Builds every deliverable into dist/ -- the MATLAB modules of every
# function for Linux, Windows and both macOS architectures and their MEX
# modules for GNU Octave 7 -- and the two release archives, then runs the
# README's example in GNU Octave, and the way back. Only what the
# deliverables need is installed and built: no test, no benchmark, no
# sanitizer or fuzzing build (scripts/test.sh builds and runs those).
#
# The presets marked release in scripts/presets.txt need nothing of each
# other and build side by side, each in build/release/<preset>, its output
# in build/release/logs/<preset>.log; a line says when each ends, with the
# end of the log of one that failed. VELQUIN_JOBS (default: the processors
# this process may use) sets the jobs they share.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
source scripts/presets.sh
jobs=${VELQUIN_JOBS:-$(nproc)}
build_jobs=$(velquin_build_jobs "$jobs" ${#velquin_release_presets[@]})
logs=build/release/logs
mkdir -p "$logs"
rm -f "$logs"/*.log

build_release_preset() {  # build_release_preset PRESET
  # A folder of its own, so that the test build's configuration, which
  # needs the test packages, is neither used nor changed.
  cmake --preset "$1" -B "build/release/$1" \
    -DVELQUIN_BUILD_TESTS=OFF -DVELQUIN_BUILD_BENCHMARKS=OFF &&
    cmake --build "build/release/$1" -j "$2"
}

echo "=== ${velquin_release_presets[*]}: built side by side ($build_jobs jobs each; logs in $logs/)"
declare -A preset_of
for preset in "${velquin_release_presets[@]}"; do
  build_release_preset "$preset" "$build_jobs" >"$logs/$preset.log" 2>&1 &
  preset_of[$!]=$preset
done
failed=()
while [ ${#preset_of[@]} -gt 0 ]; do
  status=0
  wait -n -p ended "${!preset_of[@]}" || status=$?
  preset=${preset_of[$ended]}
  unset "preset_of[$ended]"
  if [ "$status" -eq 0 ]; then
    echo "--- $preset: built"
  else
    echo "--- $preset: FAILED, the end of $logs/$preset.log:"
    tail -n 40 "$logs/$preset.log" | sed 's/^/    /'
    failed+=("$preset")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED presets: ${failed[*]}"
  exit 1
fi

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
