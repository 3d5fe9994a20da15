function check_package_conventions(module_dir)
% The installed package follows Octave's conventions: pkg describe prints
% it, with the Octave it depends on, which this Octave satisfies; each
% help file lies beside its module and nowhere else, so lookfor lists each
% function once; news shows the changelog.
shown = evalc('pkg describe velquin');
assert(any(strfind(shown, "Depends on:\n\toctave >= ")), 'pkg describe: %s', shown);
info = pkg('describe', 'velquin');
depends = info{1}.depends;
assert(numel(depends), 1);
assert(depends{1}.package, 'octave');
assert(depends{1}.operator, '>=');
assert(compare_versions(OCTAVE_VERSION, depends{1}.version, '>='));

list = pkg('list', 'velquin');
folders = strsplit([genpath(list{1}.dir), pathsep, genpath(list{1}.archprefix)], pathsep);
for entry = {{'velquin', 'logarithm'}, {'velquinexp', 'exponential'}}
  [name, word] = entry{1}{:};
  with_help = folders(cellfun(@(f) isfile(fullfile(f, [name '.m'])), folders));
  assert(numel(with_help) == 1, '%s.m installed in: %s', name, strjoin(with_help, ', '));
  assert(canonicalize_file_name(with_help{1}), canonicalize_file_name(module_dir));
  found = regexp(evalc(['lookfor ' word]), ['^' name '\s'], 'match', 'lineanchors');
  assert(numel(found) == 1, 'lookfor lists %s %d times', name, numel(found));
end

assert(any(strfind(evalc('news velquin'), ['## ' info{1}.version])), ...
       'news velquin has no entry for %s', info{1}.version);
end
