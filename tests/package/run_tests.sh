#!/usr/bin/env bash
# What a MATLAB or Octave user gets: the release archive and the Octave
# package that scripts/package.sh left in dist/, the help files and their
# Octave tests, the build from source with the user's own mkoctfile, and
# the README's sequences, each run as it is written there. Every install
# and build goes to a temporary folder.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tests/package"
cd "$root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

octave_eval() {
  HOME="$work/home" bash "$root/scripts/octave.sh" --eval "$1"
}
# The functions of the blocks, from their table (velquin_functions), with
# their shared test vectors; and what the linux build wrote of each from the
# code: its gateway's messages and the tolerance.
source "$root/scripts/functions.sh"
functions=("${velquin_functions[@]}")
# The same list for Octave: {'velquin', 'velquinexp'}.
octave_names="{$(printf "'%s', " "${functions[@]}" | sed 's/, $//')}"
facts="$root/build/linux/gateway_facts"
octave_tests() {  # octave_tests MODULE_DIR KIND: the Octave tests of each function's
  local function blocks expected  # module, KIND mex or oct, its shared vectors included
  for function in "${functions[@]}"; do
    read -r blocks expected < <(awk -v f="$function" '!/^#/ && $1 == f { print $3, $4 }' \
                                  cmake/matrix_functions.txt)
    HOME="$work/home" bash "$root/scripts/octave.sh" "$root/tests/octave/run_tests.m" "$1" \
      "$function" "$2" "$facts/$function.txt" \
      "$root/tests/vectors/$blocks" "$root/tests/vectors/$expected" || return 1
  done
}
result_bits() {  # result_bits MODULE_DIR OUT
  octave_eval "addpath('$here'); addpath('$1'); write_result_bits('$2');"
}
# The code of the fenced block that follows the line
# "<!-- tests/package: NAME -->" in a Markdown file, exactly as written.
markdown_block() {  # markdown_block FILE NAME
  awk -v marker="<!-- tests/package: $2 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$1"
}
# The table rows of a Markdown file's section "## TITLE".
markdown_section_rows() {  # markdown_section_rows FILE TITLE
  awk -v title="## $2" '$0 == title { s = 1; next } s && /^## / { exit } s && /^\|/' "$1"
}

# The version as CMake itself reads it from project(), not as package.sh does.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/linux/CMakeCache.txt 2>/dev/null)
zip_file="dist/velquin-$version.zip"
tarball="dist/velquin-$version.tar.gz"
release="$work/release/velquin-$version"

test_archive_names_carry_the_version() {
  [ -n "$version" ] && [ -f "$zip_file" ] && [ -f "$tarball" ] || return 1
  [ "$(ls dist/velquin-*.zip dist/velquin-*.tar.gz | wc -l)" -eq 2 ] || return 1
  tar -xzOf "$tarball" "velquin-$version/DESCRIPTION" | grep -qx "Version: $version"
}

test_release_holds_every_module_and_checksums() {
  [ "$(ls "$work/release")" = "velquin-$version" ] || return 1
  local expected actual function
  expected=$( (for function in "${functions[@]}"; do
                 (cd dist && find . -maxdepth 1 -type f -name "$function.mex*" -printf '%f\n')
                 echo "$function.m"
               done
               printf '%s\n' CHANGELOG.md Contents.m LICENSE README.md SHA256SUMS) |
             LC_ALL=C sort)
  actual=$(cd "$release" && ls | LC_ALL=C sort)
  [ "$expected" = "$actual" ] || { echo "release holds: $actual"; return 1; }
  for function in "${functions[@]}"; do
    [ -n "$(find dist -maxdepth 1 -type f -name "$function.mex*")" ] ||
      { echo "no $function module in dist/"; return 1; }
    for module in $(find dist -maxdepth 1 -type f -name "$function.mex*"); do
      cmp "$module" "$release/$(basename "$module")" || return 1
    done
    cmp "toolbox/$function.m" "$release/$function.m" || return 1
  done
  cmp packaging/release/README.md "$release/README.md" &&
    cmp CHANGELOG.md "$release/CHANGELOG.md" && cmp LICENSE "$release/LICENSE" || return 1
  [ "$(wc -l < "$release/SHA256SUMS")" -eq "$(($(ls "$release" | wc -l) - 1))" ] &&
    (cd "$release" && sha256sum --quiet -c SHA256SUMS)
}

# Nothing in the folder points outside it: Contents.m gives ver the name,
# this version and the release date, and lists every function with the
# first line of its help; the changelog has this version; every
# file the README names or links is in the folder; its table of supported
# versions is the top README's.
test_release_folder_stands_alone() {
  local release_date
  release_date=$(tar -xzOf "$tarball" "velquin-$version/DESCRIPTION" | sed -n 's/^Date: //p')
  grep -qvE '^%' "$release/Contents.m" && { echo "Contents.m holds code"; return 1; }
  sed -n 1p "$release/Contents.m" | grep -qE '^% velquin: .+' &&
    sed -n 2p "$release/Contents.m" |
      grep -qx "% Version $version $(LC_ALL=C date -u -d "$release_date" +%d-%b-%Y)" ||
    { echo "Contents.m header:"; head -n 2 "$release/Contents.m"; return 1; }
  local function summary
  for function in "${functions[@]}"; do
    summary=$(sed -n "s/^%${function^^} //p" "toolbox/$function.m" | head -n 1)
    grep -qE "^%   $function +- ${summary//./\\.}\$" "$release/Contents.m" ||
      { echo "Contents.m does not list $function: $summary"; cat "$release/Contents.m"; return 1; }
  done
  grep -qx "## $version" "$release/CHANGELOG.md" || { echo "no changelog entry for $version"; return 1; }

  local references missing=()
  references=$(awk '/^```/ { fenced = !fenced; next } !fenced' "$release/README.md" |
    { grep -oE '\]\([^)]+\)|`[^` ]+`' || true; } | sed -E 's/^\]\((.*)\)$/\1/; s/^`(.*)`$/\1/' |
    grep -E '/|\.(m|md|mex[a-z0-9]*|txt|png|zip|gz|sh|cpp|h)$|^(LICENSE|SHA256SUMS)$' | grep -v '^https://')
  for reference in $references; do
    [ -e "$release/$reference" ] || missing+=("$reference")
  done
  [ ${#missing[@]} -eq 0 ] || { echo "README.md names what the folder lacks: ${missing[*]}"; return 1; }
  [ -n "$references" ] || { echo "found no file names in README.md"; return 1; }

  local ours theirs oldest
  ours=$(markdown_section_rows "$release/README.md" "Supported versions")
  theirs=$(markdown_section_rows README.md "Supported versions")
  [ -n "$ours" ] && [ "$ours" = "$theirs" ] ||
    { echo "supported versions differ from README.md's:"; diff <(echo "$ours") <(echo "$theirs"); return 1; }
  # The oldest Octave the table gives is the package's Depends.
  oldest=$(tar -xzOf "$tarball" "velquin-$version/DESCRIPTION" |
           sed -n 's/^Depends: octave (>= \([0-9]*\.[0-9]*\)\.[0-9]*)$/\1/p')
  [ -n "$oldest" ] && grep -q "| $oldest or later, any platform | the Octave package" <<<"$ours" ||
    { echo "the Octave package's Depends (${oldest:-none}) is not the table's"; return 1; }
}

test_release_folder_runs_module_and_shows_help() {
  octave_eval "addpath('$here'); addpath('$release');
    for name = $octave_names
      check_help('$release', '$root', name{1}, 'mex', '$facts');
    end"
}

test_archives_are_reproducible() {
  local before after
  before=$(sha256sum "$zip_file" "$tarball")
  bash scripts/package.sh >/dev/null || return 1
  after=$(sha256sum "$zip_file" "$tarball")
  [ "$before" = "$after" ]
}

# A native module as the recipe builds it for users: no debug information,
# and none of the instructions that would break the kernel's contract.
built_as_released() {  # built_as_released MODULE_DIR
  local function module
  for function in "${functions[@]}"; do
    module="$1/$function.oct"
    [ -f "$module" ] || { echo "no module $module"; return 1; }
    [ "$(stat -c %s "$module")" -le 1048576 ] || { echo "$module: $(stat -c %s "$module") bytes"; return 1; }
    ! readelf -S "$module" | grep -q '\.debug_' || { echo "$module has debug information"; return 1; }
    python3 "$root/tests/kernel/check_kernel_instructions.py" objdump "$module" || return 1
  done
}

test_source_build_passes_octave_tests() {
  local out="$work/source-build"
  octave_eval "addpath('$here'); addpath('$root/toolbox');
               check_source_build('$out', '$root', $octave_names);" &&
    built_as_released "$out" &&
    octave_tests "$out" oct &&
    result_bits "$out" "$work/source-build.bits" &&
    cmp "$work/source-build.bits" "$work/dist.bits"
}

# Every relative link of the README and of docs/ leads to a file of the
# repository, and every #anchor to a heading of that file.
test_readme_and_docs_links_resolve() {
  local file target path anchor broken=()
  for file in README.md docs/*.md; do
    for target in $(grep -oE '\]\([^)]+\)' "$file" | sed -E 's/^\]\((.*)\)$/\1/' | grep -v '^https\?://'); do
      path=${target%%#*}
      anchor=${target#"$path"}
      path=${path:-$(basename "$file")}
      path="$(dirname "$file")/$path"
      if [ ! -e "$path" ]; then
        broken+=("$file: $target")
      elif [ -n "$anchor" ] && ! grep -E '^#+ ' "$path" | sed -E 's/^#+ //' |
           tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9 -]//g; s/ /-/g' | grep -qx "${anchor#\#}"; then
        broken+=("$file: $target")
      fi
    done
  done
  [ ${#broken[@]} -eq 0 ] || { printf 'broken link: %s\n' "${broken[@]}"; return 1; }
}

# The README's build from source, as written, in one session, without a
# warning, the modules and their help usable at once: run in the top folder
# FOLDER of a clone or of the Octave package's src/. First, a call of a
# function before its module is built says to build it.
readme_source_build_in() {  # readme_source_build_in FOLDER
  local code output
  code=$(markdown_block README.md source-build)
  [ -n "$code" ] || { echo "README.md has no source-build block"; return 1; }
  output=$(cd "$1" && octave_eval "
    addpath toolbox
    for name = $octave_names
      try
        feval(name{1}, eye(2));
        error('%s ran before its module was built', name{1});
      catch err
        assert(err.identifier, [name{1} ':noModule']);
        assert(any(strfind(err.message, 'build_velquin')), err.message);
      end
    end
    rmpath toolbox
    $code
    assert(Y, log(2) * eye(2), eps);
    assert(Z, 2 * eye(2), 4 * eps);
    for name = $octave_names
      assert(canonicalize_file_name(which(name{1})), ...
             fullfile(pwd, 'toolbox', [name{1} '.oct']));
      assert(strncmp(get_help_text(name{1}), [upper(name{1}) ' '], numel(name{1}) + 1));
    end" 2>&1) || { printf '%s\n' "$output"; return 1; }
  ! grep -i 'warning' <<<"$output"
}

test_readme_source_build_runs_as_written() {
  local clone="$work/clone"
  mkdir -p "$clone"
  git ls-files -z toolbox gateway kernel cmake/matrix_functions.txt cmake/compiler_flags.txt \
    packaging/octave/Makefile | xargs -0 cp --parents -t "$clone" || return 1
  readme_source_build_in "$clone"
}

# The same from the Octave package's src/, as a user without a clone runs
# it; and into a folder of its own from there, which then comes first on
# the path.
test_source_build_in_package_src() {
  local unpacked="$work/unpacked" src
  mkdir -p "$unpacked" && tar -xzf "$tarball" -C "$unpacked" || return 1
  src="$unpacked/velquin-$version/src"
  readme_source_build_in "$src" || return 1
  (cd "$src" && octave_eval "
    addpath toolbox
    build_velquin('$work/src-outdir');
    addpath('$work/src-outdir');
    Z = velquinexp(velquin(2 * eye(2)));
    assert(Z, 2 * eye(2), 4 * eps);
    for name = $octave_names
      assert(canonicalize_file_name(which(name{1})), ...
             fullfile('$work/src-outdir', [name{1} '.oct']));
    end")
}

# pkg install, in a home folder where Octave has never run, builds the
# native modules, each step one line on standard error (which pkg shows) and
# no line of error: the kernel's sources and every function's module, built
# as released.
test_octave_package_installs_loads_and_documents() {
  local prefix="$work/pkg"
  local module_dir
  mkdir -p "$work/pkg-home"
  module_dir=$(HOME="$work/pkg-home" bash "$root/scripts/octave.sh" --eval "
    addpath('$here'); d = install_package('$root/$tarball', '$prefix', '$version');
    for name = $octave_names
      check_help(d, '$root', name{1}, 'oct', '$facts');
    end
    check_package_conventions(d, $octave_names);
    write_result_bits('$work/package.bits'); printf('%s', d);" 2>"$work/install.err" |
               tail -n 1) || { cat "$work/install.err"; return 1; }
  [ -d "$module_dir" ] || { echo "no module folder: $module_dir"; cat "$work/install.err"; return 1; }
  ! grep -n 'error:' "$work/install.err" || { echo "pkg install printed an error"; return 1; }
  local source function
  for source in kernel/src/*.cpp; do
    grep -qx "velquin: compiling $source" "$work/install.err" ||
      { echo "no progress line for $source:"; cat "$work/install.err"; return 1; }
  done
  for function in "${functions[@]}"; do
    grep -qx "velquin: building $function.oct" "$work/install.err" ||
      { echo "no progress line for $function.oct"; return 1; }
  done
  built_as_released "$module_dir" &&
    octave_tests "$module_dir" oct &&
    cmp "$work/package.bits" "$work/dist.bits"
}

# The README's recipe for a stack on disk, as written: slice by slice from
# one file into another, the same bits as one call on the whole stack.
test_readme_file_slices_run_as_written() {
  local code folder="$work/file-slices"
  code=$(markdown_block README.md file-slices)
  [ -n "$code" ] || { echo "README.md has no file-slices block"; return 1; }
  mkdir -p "$folder"
  (cd "$folder" && octave_eval "addpath('$here'); addpath('$root/dist');
    X = write_stack_file('tensors.bin');
    $code
    check_file_result('logs.bin', X);")
}

# The README's log-Euclidean mean, as written: each mean is what expm of
# the mean of logm of its blocks gives.
test_readme_log_euclidean_mean_runs_as_written() {
  local code
  code=$(markdown_block README.md log-euclidean-mean)
  [ -n "$code" ] || { echo "README.md has no log-euclidean-mean block"; return 1; }
  octave_eval "addpath('$root/dist'); randn('seed', 1);
    $code
    assert(size(M), [2 2 1 1000]);
    for k = 1:50
      L = zeros(2);
      for j = 1:8
        L = L + logm(X(:, :, j, k)) / 8;
      end
      E = expm(L);
      assert(norm(M(:, :, 1, k) - E, 1) <= 1e-12 * norm(E, 1), 'mean %d differs', k);
    end"
}

# Shared by the tests: the release unpacked as a user unpacks it, and the
# results of the module that the presets built, for bitwise comparison.
mkdir -p "$work/release"
unzip -q "$zip_file" -d "$work/release"
result_bits "$root/dist" "$work/dist.bits"

passed=0
failed=0
# On arm64 Linux, pkg install compiles the package's sources with the host
# compiler: the package's own recipe, its Makefile, run here with the cross
# compiler in mkoctfile's place (with mkoctfile's own -O2), must build a
# kernel that holds the NEON path, and no fused multiply-add.
test_package_sources_build_the_neon_path_for_arm64() {
  local objects="$work/arm64/objects"
  mkdir -p "$objects" && tar -xzf "$tarball" -C "$work/arm64" || return 1
  make --no-print-directory -C "$work/arm64/velquin-$version/src" --jobs "$(nproc)" \
    MKOCTFILE="aarch64-linux-gnu-g++ -O2 -fPIC" OBJECTS="$objects" kernel_objects || return 1
  aarch64-linux-gnu-nm -C "$objects/kernel/neon_path.o" | grep " T velquin::neon::stack" >/dev/null ||
    { echo "no NEON path in the arm64 objects"; return 1; }
  aarch64-linux-gnu-objdump -d "$objects/kernel/neon_path.o" | grep -E $'\tfmul\tv[0-9]+\.2d' >/dev/null ||
    { echo "the NEON path has no two-lane multiplication"; return 1; }
  python3 "$root/tests/kernel/check_kernel_instructions.py" aarch64-linux-gnu-objdump "$objects"/kernel/*.o
}

# The archives are made again by one test: it runs alone, before the
# others read them. The others run side by side, VELQUIN_JOBS at a time
# (default: the processors this process may use), each in folders of its
# own; their outcomes are reported in this order.
tests=(test_archive_names_carry_the_version
       test_release_holds_every_module_and_checksums
       test_release_folder_stands_alone
       test_release_folder_runs_module_and_shows_help
       test_source_build_passes_octave_tests
       test_readme_and_docs_links_resolve
       test_readme_source_build_runs_as_written
       test_source_build_in_package_src
       test_octave_package_installs_loads_and_documents
       test_readme_file_slices_run_as_written
       test_readme_log_euclidean_mean_runs_as_written
       test_package_sources_build_the_neon_path_for_arm64)
report() {  # report TEST STATUS: its line, and the end of its log if it failed
  if [ "$2" -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok     ${1#test_}"
  else
    failed=$((failed + 1))
    echo "FAILED ${1#test_}"
    tail -n 30 "$work/$1.log" | sed 's/^/    /'
  fi
}
status=0
test_archives_are_reproducible >"$work/test_archives_are_reproducible.log" 2>&1 || status=$?
report test_archives_are_reproducible "$status"

jobs=${VELQUIN_JOBS:-$(nproc)}
declare -A pid
for test in "${tests[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  "$test" >"$work/$test.log" 2>&1 &
  pid[$test]=$!
done
for test in "${tests[@]}"; do
  status=0
  wait "${pid[$test]}" || status=$?
  report "$test" "$status"
done
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
