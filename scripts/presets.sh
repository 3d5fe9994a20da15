# Sourced by build.sh and test.sh: the presets of scripts/presets.txt.
mapfile -t velquin_presets < <(sed 's/#.*//' "$(dirname "${BASH_SOURCE[0]}")/presets.txt" | grep -v '^[[:space:]]*$')
