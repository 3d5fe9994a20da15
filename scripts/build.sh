#!/usr/bin/env bash
# Builds every deliverable and both release archives into dist/, then runs
# Y = velquin(X) in GNU Octave on an example stack and prints X and Y.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
source scripts/presets.sh
for preset in "${velquin_presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
# The release archive and the Octave package, from every module now in dist/.
bash scripts/package.sh

echo
echo "dist/:"
ls -l dist
echo
bash scripts/octave.sh --eval "
  addpath('dist');
  X = cat(3, [2 1; 1 2], [3 1; 1 2], diag([1 4]), 5 * eye(2))
  Y = velquin(X)
"
