#!/usr/bin/env bash
# Assembles the two release archives in dist/ from what the presets built,
# for every function of cmake/matrix_functions.txt:
#   velquin-VERSION.zip     folder velquin-VERSION/ that stands alone: every
#                           function's modules in dist/ (<function>.mex*),
#                           its help file <function>.m, Contents.m (name,
#                           version and functions, for MATLAB's ver), its
#                           own README.md, CHANGELOG.md, LICENSE and
#                           SHA256SUMS
#   velquin-VERSION.tar.gz  the GNU Octave package: DESCRIPTION, INDEX,
#                           COPYING, NEWS (the changelog) and src/, laid out
#                           like a clone: the sources and the tables that
#                           pkg install compiles by src/Makefile, and
#                           toolbox/ with build_velquin.m and the help files
# VERSION and the title are project()'s in the top CMakeLists.txt, the one
# place they are kept; INDEX and Contents.m list the functions with each
# help file's first line. Both archives are reproducible: fixed order,
# owners and times (the last commit's), so rebuilding the same tree gives
# the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/functions.sh

version=$(sed -n 's/^project(velquin VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
title=$(sed -n 's/^ *DESCRIPTION "\(.*\)"$/\1/p' CMakeLists.txt)
if [ -z "$version" ] || [ -z "$title" ]; then
  echo "package.sh: no 'project(velquin VERSION x.y.z' with a DESCRIPTION in CMakeLists.txt" >&2
  exit 1
fi
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
release_date=$(date -u -d "@$epoch" +%F)
contents_date=$(LC_ALL=C date -u -d "@$epoch" +%d-%b-%Y)

# Every module file of every function, whichever presets ran (not a
# debug-symbol folder).
modules=()
for function in "${velquin_functions[@]}"; do
  mapfile -t found < <(find dist -maxdepth 1 -type f -name "$function.mex*" | LC_ALL=C sort)
  if [ ${#found[@]} -eq 0 ]; then
    echo "package.sh: no module dist/$function.mex*; run scripts/build.sh" >&2
    exit 1
  fi
  modules+=("${found[@]}")
done
help_files=("${velquin_functions[@]/#/toolbox/}")
help_files=("${help_files[@]/%/.m}")
# What a function does: its help file's first line, after its name.
summary() {  # summary FUNCTION
  sed -n "s/^%${1^^} \(.*\)\$/\1/p" "toolbox/$1.m" | head -n 1
}

name="velquin-$version"
stage=build/package
rm -rf "$stage"
rm -f dist/velquin-*.zip dist/velquin-*.tar.gz

# Release archive: unzip, add the folder to the path.
release="$stage/zip/$name"
mkdir -p "$release"
cp "${modules[@]}" "${help_files[@]}" packaging/release/README.md CHANGELOG.md LICENSE \
   "$release/"
width=$(printf '%s\n' "${velquin_functions[@]}" | awk '{ if (length > w) w = length } END { print w }')
for function in "${velquin_functions[@]}"; do
  printf '%%   %-*s - %s\n' "$width" "$function" "$(summary "$function")"
done > "$stage/contents_functions"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$contents_date/" -e "s/@TITLE@/$title/" \
    -e "/^@FUNCTIONS@\$/{r $stage/contents_functions" -e 'd}' \
  packaging/release/Contents.m.in > "$release/Contents.m"
rm "$stage/contents_functions"
(cd "$release" && LC_ALL=C sha256sum -- $(LC_ALL=C ls) > SHA256SUMS)

# Octave package: pkg install runs src/Makefile, the native modules' recipe,
# and installs the modules it leaves in src/ and the help files it puts
# beside them (no src/FILES: nothing else lies at the top of src/).
package="$stage/octave/$name"
mkdir -p "$package/src/cmake" "$package/src/gateway" "$package/src/kernel" \
         "$package/src/toolbox"
sed -e '/^#/d' -e "s/@VERSION@/$version/" -e "s/@DATE@/$release_date/" \
    -e "s/@TITLE@/$title/" packaging/octave/DESCRIPTION.in > "$package/DESCRIPTION"
{
  echo "velquin >> $title"
  for function in "${velquin_functions[@]}"; do
    summary "$function" | sed 's/\.$//'
    echo " $function"
  done
} > "$package/INDEX"
cp LICENSE "$package/COPYING"
cp CHANGELOG.md "$package/NEWS"
cp packaging/octave/Makefile "$package/src/"
cp cmake/matrix_functions.txt cmake/compiler_flags.txt "$package/src/cmake/"
cp gateway/*.h gateway/*.m gateway/mex_entry.cpp gateway/octave_entry.cpp "$package/src/gateway/"
cp -R kernel/include kernel/src "$package/src/kernel/"
cp toolbox/build_velquin.m "${help_files[@]}" "$package/src/toolbox/"

find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
for function in "${velquin_functions[@]}"; do
  find "$stage" -type f -name "$function.mex*" -exec chmod 755 {} +
done
find "$stage" -exec touch -h -d "@$epoch" {} +

zip_file="$PWD/dist/$name.zip"
(cd "$stage/zip" && find "$name" -type f | LC_ALL=C sort |
  TZ=UTC zip -q -X -D "$zip_file" -@)
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
    -C "$stage/octave" -cf - "$name" | gzip -n -9 > "dist/$name.tar.gz"

echo "dist/$name.zip: $(cd "$release" && LC_ALL=C ls | tr '\n' ' ')"
echo "dist/$name.tar.gz: Octave package, pkg install dist/$name.tar.gz"
