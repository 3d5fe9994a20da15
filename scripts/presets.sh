# Sourced by build.sh and test.sh: the presets of scripts/presets.txt, all
# of them in velquin_presets, those that build a deliverable in
# velquin_release_presets; and each build's share of the jobs when presets
# build side by side.
mapfile -t velquin_presets < <(sed 's/#.*//' "$(dirname "${BASH_SOURCE[0]}")/presets.txt" |
                               awk 'NF { print $1 }')
mapfile -t velquin_release_presets < <(sed 's/#.*//' "$(dirname "${BASH_SOURCE[0]}")/presets.txt" |
                                       awk '$2 == "release" { print $1 }')

# velquin_build_jobs JOBS PRESETS: the jobs of each of PRESETS builds run
# side by side out of JOBS. Builds run together are not all busy at once
# (configuring, linking, listing tests under emulators), so twice an even
# share, and at least two.
velquin_build_jobs() {
  local share=$(((2 * $1 + $2 - 1) / $2))
  echo $((share < 2 ? 2 : share))
}
