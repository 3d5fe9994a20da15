% Octave benchmark at 2e6 random blocks, single thread, of one of the two
% functions: Y = velquin(X) on positive definite blocks, or
% Z = velquinexp(Y) on their logarithms (symmetric blocks with eigenvalues
% in [-4, 4]); against a copy of the input (X*1), against the same closed
% form written as whole-array expressions, and against logm or expm per
% block (timed on a subset and scaled). Each time is the best of several
% runs after a warm-up.
%
% Usage: octave-cli --no-gui --norc velquin_bench.m MODULE_DIR RESULTS_FILE [FUNCTION]
%   FUNCTION  velquin (the default) or velquinexp
% Writes one line per case to RESULTS_FILE: name, seconds for 2e6 blocks
% (names: the function, copy, formula, and logm or expm).
args = argv();
addpath(args{1});
results_file = args{2};
name = 'velquin';
if numel(args) >= 3
  name = args{3};
end
if strcmp(name, 'velquin')
  f = @log; module = @velquin; reference = @logm; reference_name = 'logm';
else
  f = @exp; module = @velquinexp; reference = @expm; reference_name = 'expm';
end

T = 2e6;
rand('state', 20261218);
l1 = exp(8 * rand(1, 1, T) - 4);
l2 = exp(8 * rand(1, 1, T) - 4);
if strcmp(name, 'velquinexp')
  l1 = log(l1);
  l2 = log(l2);
end
t = 6.4 * rand(1, 1, T) - 3.2;
c = cos(t);
s = sin(t);
b = (l1 - l2) .* c .* s;
X = zeros(2, 2, T);
X(1, 1, :) = l1 .* c .^ 2 + l2 .* s .^ 2;
X(2, 1, :) = b;
X(1, 2, :) = b;
X(2, 2, :) = l1 .* s .^ 2 + l2 .* c .^ 2;
clear l1 l2 t c s b;

% The kernel's closed form with F = log or exp applied to the eigenvalues.
function Y = formula(X, F)
  a = X(1, 1, :);
  b = X(1, 2, :);
  d = X(2, 2, :);
  m = (a + d) * 0.5;
  delta = a - d;
  r = sqrt((b * 4) .* b + delta .* delta) * 0.5;
  sigma = 2 * (delta >= 0) - 1;
  f = sigma .* r;
  g = F(m + f);
  h = F(m - f);
  theta = atan((2 * b) ./ delta) * 0.5;
  theta(isnan(theta)) = 0;
  c = cos(theta);
  s = sin(theta);
  Y = zeros(size(X));
  Y(1, 1, :) = (s .* s) .* h + (c .* c) .* g;
  Y(2, 1, :) = -((s .* c) .* (h - g));
  Y(1, 2, :) = Y(2, 1, :);
  Y(2, 2, :) = (c .* c) .* h + (s .* s) .* g;
end

function seconds = best_of(runs, f)
  Y = f();  % warm-up
  seconds = inf;
  for i = 1:runs
    clear Y;
    tic;
    Y = f();
    seconds = min(seconds, toc);
  end
end

module_time = best_of(7, @() module(X));
copy_time = best_of(7, @() X * 1);
formula_time = best_of(3, @() formula(X, f));
subset = 2000;
reference_time = best_of(2, @() arrayfun(@(k) reference(X(:, :, k)), 1:subset, ...
                                         'UniformOutput', false)) * (T / subset);

% The whole-array formula is this kernel's closed form: a check that both
% compute the same thing, away from the last bits.
Y = module(X);
difference = max(abs(Y(:) - reshape(formula(X, f), [], 1)));
printf('%s vs whole-array formula: largest difference %g\n', name, difference);

names = {name, 'copy', 'formula', reference_name};
times = [module_time, copy_time, formula_time, reference_time];
out = fopen(results_file, 'w');
for i = 1:numel(names)
  fprintf(out, '%s %.9g\n', names{i}, times(i));
  printf('%-10s %10.3f ms for %d blocks, %9.1f ns per block\n', names{i}, 1e3 * times(i), T, 1e9 * times(i) / T);
end
fclose(out);
