#!/usr/bin/env bash
# Assembles the two release archives in dist/ from what the presets built:
#   velquin-VERSION.zip     folder velquin-VERSION/ that stands alone: every
#                           module in dist/ (velquin.mex* and
#                           velquinexp.mex*), the help files velquin.m and
#                           velquinexp.m, Contents.m (name and version, for
#                           ver), its own README.md, CHANGELOG.md, LICENSE
#                           and SHA256SUMS
#   velquin-VERSION.tar.gz  the GNU Octave package: the sources, which
#                           pkg install compiles, the help files and the
#                           changelog as NEWS
# VERSION is project(VERSION) of the top CMakeLists.txt, the one place it is
# kept. Both archives are reproducible: fixed order, owners and times (the
# last commit's), so rebuilding the same tree gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(velquin VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
  echo "package.sh: no 'project(velquin VERSION x.y.z' line in CMakeLists.txt" >&2
  exit 1
fi
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
release_date=$(date -u -d "@$epoch" +%F)
contents_date=$(LC_ALL=C date -u -d "@$epoch" +%d-%b-%Y)

# The functions, each a module and a help file of its own.
functions=(velquin velquinexp)
# Every module file, whichever presets ran (not a debug-symbol folder).
mapfile -t modules < <(find dist -maxdepth 1 -type f \( -name 'velquin.mex*' -o \
                       -name 'velquinexp.mex*' \) | LC_ALL=C sort)
for function in "${functions[@]}"; do
  if ! printf '%s\n' "${modules[@]}" | grep -q "^dist/$function\.mex"; then
    echo "package.sh: no module dist/$function.mex*; run scripts/build.sh" >&2
    exit 1
  fi
done

name="velquin-$version"
stage=build/package
rm -rf "$stage"
rm -f dist/velquin-*.zip dist/velquin-*.tar.gz

# Release archive: unzip, add the folder to the path.
release="$stage/zip/$name"
mkdir -p "$release"
cp "${modules[@]}" "$release/"
cp toolbox/velquin.m toolbox/velquinexp.m packaging/release/README.md CHANGELOG.md LICENSE \
   "$release/"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$contents_date/" \
  packaging/release/Contents.m.in > "$release/Contents.m"
(cd "$release" && LC_ALL=C sha256sum -- $(LC_ALL=C ls) > SHA256SUMS)

# Octave package: pkg install runs src/Makefile, which compiles the native
# Octave entries with the flags of the build script users run and puts the
# help files beside them; src/FILES names what pkg installs from src/.
package="$stage/octave/$name"
mkdir -p "$package/src/gateway" "$package/src/kernel"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$release_date/" \
  packaging/octave/DESCRIPTION.in > "$package/DESCRIPTION"
cp LICENSE "$package/COPYING"
cp CHANGELOG.md "$package/NEWS"
cp packaging/octave/INDEX "$package/"
cp packaging/octave/Makefile packaging/octave/FILES toolbox/build_velquin.m \
   toolbox/velquin.m toolbox/velquinexp.m "$package/src/"
cp gateway/*.h gateway/*.m "$package/src/gateway/"
for function in "${functions[@]}"; do  # each function's entry files, MEX and native
  cp "gateway/$function.cpp" "gateway/${function}_octave.cpp" "$package/src/gateway/"
done
cp -R kernel/include kernel/src "$package/src/kernel/"

find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -type f \( -name 'velquin.mex*' -o -name 'velquinexp.mex*' \) -exec chmod 755 {} +
find "$stage" -exec touch -h -d "@$epoch" {} +

zip_file="$PWD/dist/$name.zip"
(cd "$stage/zip" && find "$name" -type f | LC_ALL=C sort |
  TZ=UTC zip -q -X -D "$zip_file" -@)
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
    -C "$stage/octave" -cf - "$name" | gzip -n -9 > "dist/$name.tar.gz"

echo "dist/$name.zip: $(cd "$release" && LC_ALL=C ls | tr '\n' ' ')"
echo "dist/$name.tar.gz: Octave package, pkg install dist/$name.tar.gz"
