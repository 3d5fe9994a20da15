function check_package_conventions(module_dir, names)
% The installed package follows Octave's conventions: pkg describe prints
% it, with the Octave it depends on, which this Octave satisfies, and
% every function of NAMES (the table's) under the first line of its help;
% each help file lies beside its module and nowhere else, so lookfor lists
% each function once; news shows the changelog.
shown = evalc('pkg describe velquin');
assert(any(strfind(shown, "Depends on:\n\toctave >= ")), 'pkg describe: %s', shown);
assert(isempty(strfind(shown, '  ')), 'pkg describe shows doubled spaces: %s', shown);
info = pkg('describe', 'velquin');
depends = info{1}.depends;
assert(numel(depends), 1);
assert(depends{1}.package, 'octave');
assert(depends{1}.operator, '>=');
assert(compare_versions(OCTAVE_VERSION, depends{1}.version, '>='));
list = pkg('list', 'velquin');
assert(isempty(strfind(fileread(fullfile(list{1}.dir, 'packinfo', 'DESCRIPTION')), '#')), ...
       'DESCRIPTION holds comments');
provided = [info{1}.provides{:}];
assert(isequal(sort([provided.functions]), sort(names)), 'pkg describe lists %s', ...
       strjoin([provided.functions], ', '));

folders = strsplit([genpath(list{1}.dir), pathsep, genpath(list{1}.archprefix)], pathsep);
for k = 1:numel(names)
  name = names{k};
  with_help = folders(cellfun(@(f) isfile(fullfile(f, [name '.m'])), folders));
  assert(numel(with_help) == 1, '%s.m installed in: %s', name, strjoin(with_help, ', '));
  assert(canonicalize_file_name(with_help{1}), canonicalize_file_name(module_dir));
  % The first line of the help, after the name: the function alone has it.
  summary = regexprep(strtok(get_help_text(name), "\n"), '^\S+\s+', '');
  found = regexp(evalc('lookfor(summary)'), ['^' name '\s'], 'match', 'lineanchors');
  assert(numel(found) == 1, 'lookfor lists %s %d times', name, numel(found));
end

assert(any(strfind(evalc('news velquin'), ['## ' info{1}.version])), ...
       'news velquin has no entry for %s', info{1}.version);
end
