% Octave benchmark of one call, small stacks to large, of both routes into
% the kernel: the native entries velquin.oct and velquinexp.oct (what the
% package installs) and the MEX modules velquin.mex and velquinexp.mex
% (the release zip's), each against its host floor, a module of the same
% kind that makes the same host calls and copies X into Y (the oct-file
% floor, gateway/octave_floor.cpp, and the MEX floor, gateway/mex_floor.cpp,
% each its gateway over bench/copy_stack.h), and against Y = X * 1. So each ratio is what
% the kernel adds to what any such call costs. velquin on random positive
% definite blocks, velquinexp on their logarithms; every case in every
% round, one after the other, and each time the best per-call mean of the
% rounds, single thread.
%
% Usage: octave-cli --no-gui --norc call_bench.m NATIVE_DIR MEX_DIR FLOOR_DIR RESULTS_FILE
%   NATIVE_DIR  velquin.oct and velquinexp.oct
%   MEX_DIR     velquin.mex and velquinexp.mex (copied under other names,
%               so that both routes run in one session)
%   FLOOR_DIR   octave_floor.oct and host_floor.mex
% Writes one line per size and case to RESULTS_FILE: blocks, case, seconds
% per call. Cases: velquin, velquinexp (native), mex_velquin,
% mex_velquinexp, octave_floor, mex_floor, copy (X * 1) and call (numel(X),
% the interpreter's cost of calling any function).
args = argv();
[native_dir, mex_dir, floor_dir, results_file] = args{1:4};
addpath(native_dir);
addpath(floor_dir);
renamed = tempname();
mkdir(renamed);
copyfile(fullfile(mex_dir, 'velquin.mex'), fullfile(renamed, 'mex_velquin.mex'));
copyfile(fullfile(mex_dir, 'velquinexp.mex'), fullfile(renamed, 'mex_velquinexp.mex'));
copyfile(fullfile(floor_dir, 'host_floor.mex'), fullfile(renamed, 'mex_floor.mex'));
addpath(renamed);
for name = {'velquin', 'velquinexp'}
  assert(strcmp(canonicalize_file_name(which(name{1})), ...
                canonicalize_file_name(fullfile(native_dir, [name{1} '.oct']))), ...
         '%s is not the native entry of %s', name{1}, native_dir);
end

% Each case: its name and its call. numel(X), a built-in function that
% makes no array, is what any function call costs Octave's interpreter.
cases = {'velquin', 'velquin(X)'; 'velquinexp', 'velquinexp(L)'; ...
         'mex_velquin', 'mex_velquin(X)'; 'mex_velquinexp', 'mex_velquinexp(L)'; ...
         'octave_floor', 'octave_floor(X)'; 'mex_floor', 'mex_floor(X)'; ...
         'copy', 'X * 1'; 'call', 'numel(X)'};
[names, expressions] = deal(cases(:, 1)', cases(:, 2)');
sizes = [1 16 256 1024 65536 2e6];
rounds = 9;

rand('state', 7);
stacks = cell(numel(sizes), 2);
for i = 1:numel(sizes)
  T = sizes(i);
  l1 = exp(8 * rand(1, 1, T) - 4);
  l2 = exp(8 * rand(1, 1, T) - 4);
  t = 6.4 * rand(1, 1, T) - 3.2;
  b = (l1 - l2) .* cos(t) .* sin(t);
  X = zeros(2, 2, T);
  X(1, 1, :) = l1 .* cos(t) .^ 2 + l2 .* sin(t) .^ 2;
  X(2, 1, :) = b;
  X(1, 2, :) = b;
  X(2, 2, :) = l1 .* sin(t) .^ 2 + l2 .* cos(t) .^ 2;
  stacks(i, :) = {X, velquin(X)};
end
clear l1 l2 t b X;

% Each case's loop written out as code, not a call through a handle,
% which costs more than the smallest calls themselves.
function seconds = time_case(expression, X, L, calls)
  eval(sprintf('tic; for k = 1:calls, Y = %s; end; seconds = toc / calls;', expression));
end

best = inf(numel(sizes), numel(names));
for r = 1:rounds
  for i = 1:numel(sizes)
    [X, L] = stacks{i, :};
    calls = max(3, round(4e5 / (sizes(i) + 50)));
    for c = 1:numel(names)
      time_case(expressions{c}, X, L, 1);  % warm-up
      best(i, c) = min(best(i, c), time_case(expressions{c}, X, L, calls));
    end
  end
end
delete(fullfile(renamed, '*'));
rmdir(renamed);

out = fopen(results_file, 'w');
printf('%8s', 'blocks');
printf(' %14s', names{:});
printf('   (us per call)\n');
for i = 1:numel(sizes)
  printf('%8d', sizes(i));
  printf(' %14.3f', 1e6 * best(i, :));
  printf('\n');
  for c = 1:numel(names)
    fprintf(out, '%d %s %.9g\n', sizes(i), names{c}, best(i, c));
  end
end
fclose(out);
