#!/usr/bin/env bash
# Builds everything and runs the whole test suite: every preset of
# scripts/presets.txt is configured, built and, where it has tests, tested,
# then the archives are assembled from dist/ and what users install is
# tested (tests/package/run_tests.sh).
#
# The presets build and test side by side, each preset's tests once it and
# the macOS presets whose bundles they run are built; the archives are made and tested as soon as
# the presets that build a deliverable are built.
# Each step's output goes to build/logs/<step>.log; a line says when a step
# ends, and the end gives, in the order of scripts/presets.txt, each step's
# outcome and test summary, the kernel paths no test of it ran on this CPU,
# the log's end for a step that failed, and the steps that failed.
#
# VELQUIN_JOBS (default: the processors this process may use): each
# preset builds with twice its even share of them, and each test run (a
# preset's, the package tests) may use them all.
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
  local step failed=() record not_run
  # When this run began: ctest's record of every test's output counts only
  # if this run wrote it.
  local started=$(($(date +%s) - SECONDS))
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
    # The kernel paths this CPU and OS cannot run, which no test of the
    # preset ran: each test names such a path in a line of its output
    # (tests/support/stack_runners.h, notRunLine), which ctest keeps, for
    # every test under its command, in its record of the run. Tests run on
    # an emulated CPU chosen for them (qemu's -cpu) skip that CPU's missing
    # paths on purpose and do not count.
    record="build/$step/Testing/Temporary/LastTest.log"
    not_run=
    if [ -f "$record" ] && [ "$(stat -c %Y "$record")" -ge "$started" ]; then
      not_run=$(awk '/^Command: / { chosenCpu = /"-cpu"|-cpu / }
                     !chosenCpu && sub(/^kernel path /, "") &&
                     sub(/: not supported by this CPU and OS, not run$/, "") && !seen[$0]++' \
                  "$record" | paste -sd ' ')
    fi
    [ -z "$not_run" ] || echo "    kernel paths no test ran on this CPU: $not_run"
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
built() { head -n 1 "$logs/$1.outcome" 2>/dev/null | grep -q '^built'; }
# Waits until each preset's build has ended, however it ended.
await_builds() {  # await_builds PRESET...
  local preset
  for preset in "$@"; do
    until [ -s "$logs/$preset.outcome" ]; do sleep 1; done
  done
}
has_tests() { grep -qx "$1" <<<"$test_presets"; }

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
# The Linux presets' tests run the bundles of the macOS presets, which
# build in seconds; each test that runs one carries the label of the
# preset that builds it (tests/macos/bundles_on_linux.cmake).
mapfile -t bundle_presets < <(printf '%s\n' "${velquin_presets[@]}" | grep '^macos-')
# The macOS presets whose bundles a built preset's tests run, by its tests'
# labels. Only a build that configured such tests is listed (listing a
# Windows build's tests would start Wine).
bundle_presets_of() {  # bundle_presets_of PRESET
  grep -q '^VELQUIN_MACOS_DIST_DIR:' "build/$1/CMakeCache.txt" 2>/dev/null || return 0
  local bundle_preset
  for bundle_preset in "${bundle_presets[@]}"; do
    if ctest --preset "$1" -N -L "^$bundle_preset\$" | grep -q '^Total Tests: [1-9]'; then
      echo "$bundle_preset"
    fi
  done
}
# Tests are short or wait (on emulators, on fuzzing's clock) and use little
# memory: each test run may use every job.
build_jobs=$(velquin_build_jobs "$jobs" ${#velquin_presets[@]})

# A preset's build, then, if it has a test preset, its tests, once the
# bundles they run are built.
build_and_test() {  # build_and_test PRESET
  run_step "$1" build_preset "$1" "$build_jobs"
  built "$1" || return 0
  if ! has_tests "$1"; then
    echo "passed (no tests)" >>"$logs/$1.outcome"
    return 0
  fi
  local needed
  mapfile -t needed < <(bundle_presets_of "$1")
  await_builds "${needed[@]}"
  run_step "$1" test_preset "$1" "$jobs"
}

echo "=== ${velquin_presets[*]}: each built ($build_jobs jobs) and tested side by side (logs in $logs/)"
pids=()
for preset in "${velquin_presets[@]}"; do
  build_and_test "$preset" &
  pids+=($!)
done

# The archives and their tests need only the deliverables: they start once
# the release presets are built, while the others still build or test.
await_builds "${velquin_release_presets[@]}"
release_built=1
for preset in "${velquin_release_presets[@]}"; do built "$preset" || release_built=; done
if [ -n "$release_built" ]; then
  run_step package package_and_test "$jobs" &
  pids+=($!)
else
  echo "not run: a release preset failed to build" >"$logs/package.outcome"
fi
wait "${pids[@]}" || true
