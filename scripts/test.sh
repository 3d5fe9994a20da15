#!/usr/bin/env bash
# Builds everything and runs the whole test suite: every preset of
# scripts/presets.txt is configured, built and, where it has tests, tested,
# then the archives are assembled from dist/ and what users install is
# tested (tests/package/run_tests.sh).
#
# The presets build side by side, then test side by side; the archives are
# made and tested as soon as the presets that build a deliverable are built.
# Each step's output goes to build/logs/<step>.log; a line says when a step
# ends, and the end gives, in the order of scripts/presets.txt, each step's
# outcome and test summary, the log's end for a step that failed, and the
# steps that failed.
#
# VELQUIN_JOBS (default: the processors this process may use) is the
# number of compilers or tests all steps together keep running.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/presets.sh
jobs=${VELQUIN_JOBS:-$(nproc)}
logs=build/logs
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.outcome
# Every module is built here before any test runs, so a test that would
# skip for want of another preset's module fails instead.
export VELQUIN_REQUIRE_EVERY_MODULE=1

steps=("${velquin_presets[@]}" package)
summary_printed=
print_summary() {
  [ -z "$summary_printed" ] || return 0
  summary_printed=1
  local step failed=()
  echo
  for step in "${steps[@]}"; do
    if [ ! -f "$logs/$step.outcome" ]; then
      echo "=== $step: not run"
      failed+=("$step")
      continue
    fi
    echo "=== $step: $(paste -sd ';' "$logs/$step.outcome" | sed 's/;/, /g')"
    # ctest's and the package tests' own summary lines.
    sed -n -e '/tests passed, .* tests failed out of/p' \
           -e '/^The following tests/,/^[^[:space:]]/{/^[[:space:]]/p}' \
           -e '/^package: .* passed, .* failed$/p' "$logs/$step.log" 2>/dev/null
    if ! last_outcome "$step" | grep -q '^passed'; then
      failed+=("$step")
      tail -n 40 "$logs/$step.log" 2>/dev/null | sed 's/^/    /'
    fi
  done
  echo
  if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED presets: ${failed[*]}"
    return 1
  fi
  echo "all presets passed: ${velquin_presets[*]}, and the package tests"
}
# Also when something outside the steps ends the script (set -e).
trap 'status=$?; print_summary || status=1; exit $status' EXIT

bash scripts/install-deps.sh build test

# elapsed SECONDS_AT_START: "1m05s"
elapsed() { local s=$((SECONDS - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

# A step's commands, their output into its log, and a line of outcome
# ("built (0m21s)", "failed its tests (1m02s)", …) that they write to fd 3,
# "passed" if none, into <step>.outcome, and on the terminal when it ends.
run_step() {  # run_step STEP FUNCTION [ARGUMENTS...]
  local step=$1 start=$SECONDS outcome
  shift
  outcome=$("$@" 3>&1 >>"$logs/$step.log" 2>&1) || true
  outcome="${outcome:-passed} ($(elapsed "$start"))"
  echo "$outcome" >>"$logs/$step.outcome"
  echo "--- $step: $outcome"
}
# The outcome of a step's last stage: built, passed, failed …
last_outcome() { tail -n 1 "$logs/$1.outcome" 2>/dev/null; }
built() { last_outcome "$1" | grep -q '^built'; }
has_tests() { grep -qx "$1" <<<"$test_presets"; }

# Each step's share of the jobs: the steps run together are not all busy
# at once (configuring, linking, waiting on emulators), so twice an even
# share, and at least two.
share() { local n=$(((2 * jobs + $1 - 1) / $1)); echo $((n < 2 ? 2 : n)); }

build_preset() {  # build_preset PRESET JOBS
  echo "=== configure $1"
  cmake --preset "$1" || { echo "failed to configure" >&3; return; }
  echo "=== build $1"
  cmake --build --preset "$1" -j "$2" || { echo "failed to build" >&3; return; }
  echo "built" >&3
}
test_preset() {  # test_preset PRESET JOBS
  echo "=== test $1"
  ctest --preset "$1" -j "$2" || echo "failed its tests" >&3
}
package_and_test() {  # package_and_test JOBS
  echo "=== package"
  bash scripts/package.sh || { echo "failed to package" >&3; return; }
  VELQUIN_JOBS=$1 bash tests/package/run_tests.sh || echo "failed its tests" >&3
}

test_presets=$(ctest --list-presets 2>/dev/null | sed -n 's/^ *"\([^"]*\)".*/\1/p')
tested=()
for preset in "${velquin_presets[@]}"; do
  if has_tests "$preset"; then tested+=("$preset"); fi
done
build_jobs=$(share ${#velquin_presets[@]})
test_jobs=$(share $((${#tested[@]} + 1)))

echo "=== building ${velquin_presets[*]} side by side, $build_jobs jobs each (logs in $logs/)"
declare -A build_pid
for preset in "${velquin_presets[@]}"; do
  run_step "$preset" build_preset "$preset" "$build_jobs" &
  build_pid[$preset]=$!
done

# The archives and their tests need only the deliverables: they start once
# the release presets are built, while the others still build.
release_built=1
for preset in "${velquin_release_presets[@]}"; do
  wait "${build_pid[$preset]}" || true
  built "$preset" || release_built=
done
package_pid=()
if [ -n "$release_built" ]; then
  run_step package package_and_test "$test_jobs" &
  package_pid=($!)
else
  echo "not run: a release preset failed to build" >"$logs/package.outcome"
fi
for preset in "${velquin_presets[@]}"; do wait "${build_pid[$preset]}" || true; done

echo "=== testing ${tested[*]} side by side, $test_jobs jobs each"
test_pids=()
for preset in "${velquin_presets[@]}"; do
  if ! built "$preset"; then continue; fi
  if has_tests "$preset"; then
    run_step "$preset" test_preset "$preset" "$test_jobs" &
    test_pids+=($!)
  else
    echo "passed (no tests)" >>"$logs/$preset.outcome"
  fi
done
wait "${test_pids[@]}" "${package_pid[@]}" || true
