function check_source_build(outdir, repo_root)
% build_velquin, as a user runs it in Octave, compiles every kernel source
% and each native entry, against Octave's own headers, with the
% fixed-order flags and no debug information, and writes each help file
% beside its module, which this session then runs.
[modules, args, kernel_args] = build_velquin(outdir);
names = {'velquin', 'velquinexp'};
assert(numel(modules), numel(names));
kernel = dir(fullfile(repo_root, 'kernel', 'src', '*.cpp'));
for source = fullfile(repo_root, 'kernel', 'src', {kernel.name})
  assert(any(strcmp(kernel_args, source{1})), 'source %s not compiled', source{1});
end
addpath(outdir);
for k = 1:numel(names)
  name = names{k};
  assert(modules{k}, fullfile(outdir, [name '.oct']));
  assert(isfile(modules{k}), 'no module at %s', modules{k});
  gateway = fullfile(repo_root, 'gateway', [name '_octave.cpp']);
  assert(any(strcmp(args{k}, gateway)), 'source %s not compiled', gateway);
  for call = {kernel_args, args{k}}
    for flag = {'-ffp-contract=off', '-fno-fast-math', '-std=c++17', '-g0'}
      assert(any(strcmp(call{1}, flag{1})), 'flag %s not passed for %s', flag{1}, name);
    end
    assert(~any(cellfun(@(a) any(regexp(a, 'fast-math$|^-Ofast')) && ...
                             ~strcmp(a, '-fno-fast-math'), call{1})));
    % The stand-in platform's mex.h must not shadow the host's.
    assert(~any(cellfun(@(a) any(strfind(a, 'platform')), call{1})), ...
           'the build reaches into platform/');
  end

  assert(strcmp(fileread(fullfile(outdir, [name '.m'])), ...
                fileread(fullfile(repo_root, 'toolbox', [name '.m']))), ...
         'no copy of the help file beside the module %s', name);
  assert(canonicalize_file_name(which(name)), canonicalize_file_name(modules{k}));
  assert(strncmp(get_help_text(name), [upper(name) ' '], numel(name) + 1));
end
end
