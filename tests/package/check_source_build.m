function check_source_build(outdir, repo_root, names)
% build_velquin, as a user runs it in Octave, builds the native module of
% every function of NAMES (the table's), says what it builds a line a step,
% and writes each help file beside its module, which this session then
% runs. The modules' instructions and debug information are the caller's
% to read (tests/package/run_tests.sh).
shown = evalc('modules = build_velquin(outdir);');
printf('%s', shown);
assert(numel(modules), numel(names));
addpath(outdir);
for k = 1:numel(names)
  name = names{k};
  assert(modules{k}, fullfile(outdir, [name '.oct']));
  assert(isfile(modules{k}), 'no module at %s', modules{k});
  assert(any(strfind(shown, sprintf('build_velquin: %s\n', modules{k}))), ...
         'build_velquin named no step for %s', modules{k});
  assert(strcmp(fileread(fullfile(outdir, [name '.m'])), ...
                fileread(fullfile(repo_root, 'toolbox', [name '.m']))), ...
         'no copy of the help file beside the module %s', name);
  assert(canonicalize_file_name(which(name)), canonicalize_file_name(modules{k}));
  assert(strncmp(get_help_text(name), [upper(name) ' '], numel(name) + 1));
end
end
