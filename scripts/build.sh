#!/usr/bin/env bash
# Builds every deliverable into dist/, then runs Y = velquin(X) in GNU Octave
# on an example stack and prints X and Y.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
for preset in linux; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

echo
echo "dist/:"
ls -l dist
echo
octave-cli --no-gui --norc --quiet --eval "
  addpath('dist');
  X = cat(3, [2 1; 1 2], [3 1; 1 2], diag([1 4]), 5 * eye(2))
  Y = velquin(X)
" 2> >(grep -v 'ignoring const execution_exception& while preparing to exit' >&2)
