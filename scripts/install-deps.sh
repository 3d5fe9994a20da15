#!/usr/bin/env bash
# Installs the Debian packages of the named groups, only those missing:
#   build   building the deliverables and the archives (scripts/build.sh)
#   test    the test suite, on top of build (scripts/test.sh)
#   tools   the benchmark chart, the coefficient derivation and the
#           process workers of measure/slices.m
# Each group is a folder of lists in scripts/deps/, one per part of the
# build. Needs root, or sudo, when anything is missing.
#
# Usage: bash scripts/install-deps.sh GROUP...
set -euo pipefail
cd "$(dirname "$0")/deps"

if [ $# -eq 0 ]; then
  echo "usage: install-deps.sh GROUP... (groups: $(ls -d */ | tr -d / | tr '\n' ' '))" >&2
  exit 2
fi
lists=()
for group in "$@"; do
  if [ ! -d "$group" ]; then
    echo "install-deps.sh: no package group '$group' in scripts/deps/" >&2
    exit 2
  fi
  lists+=("$group"/*.txt)
done

mapfile -t packages < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
