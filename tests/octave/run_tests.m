% velquin and velquinexp in GNU Octave, the real host: results, shapes,
% every error an Octave call can reach, the same for both functions, and
% each function's worked examples and agreement with Octave's own logm or
% expm. The same tests, and one table of the call's contract, run against
% both kinds of module: the MEX module (velquin.mex, as the release zip
% has it) and the native entry (velquin.oct, as the package installs it).
% Usage: octave-cli run_tests.m MODULE_DIR FUNCTION KIND FACTS [BLOCKS EXPECTED]
%   FUNCTION  velquin or velquinexp
%   KIND      mex or oct: the module in MODULE_DIR that must run
%   FACTS     the file print_gateway_facts wrote for FUNCTION, with the
%             gateway's messages and the symmetry tolerance
%   BLOCKS, EXPECTED  the function's shared test vectors and their
%             committed results (tests/vectors/), compared bit for bit
1;

function expect_error(fn, call, identifier, message, X)
  % `call` is a function handle, or code to evaluate with X in scope (for
  % calls that request no output or two) where FN stands for the
  % function's name; `message` is one of the gateway's (fn.facts). Octave
  % prefixes a module's error text with the function's name.
  try
    if ischar(call)
      eval(strrep(call, 'FN', fn.name));
    else
      unused = call();
    end
  catch err
    assert(err.identifier, identifier);
    assert(err.message, [fn.name ': ' message]);
    return;
  end
  error('no error raised; expected "%s"', message);
end

function Y = spd_stack(n, seed)
  rand('seed', seed);
  t = 2 * pi * rand(1, n);
  l1 = exp(4 * rand(1, n) - 2);
  l2 = exp(4 * rand(1, n) - 2);
  c = cos(t); s = sin(t);
  Y = zeros(2, 2, n);
  Y(1, 1, :) = l1 .* c.^2 + l2 .* s.^2;
  Y(2, 2, :) = l1 .* s.^2 + l2 .* c.^2;
  Y(1, 2, :) = (l1 - l2) .* c .* s;
  Y(2, 1, :) = Y(1, 2, :);
end

function test_shapes_and_blockwise_results(fn)
  X = spd_stack(12, 1);
  for dims = {[2 2], [2 2 12], [2 2 3 4], [2 2 1 12]}
    d = dims{1};
    Xd = reshape(X(:, :, 1:prod(d) / 4), d);
    Y = fn.f(Xd);
    assert(size(Y), d);
    assert(isa(Y, 'double') && isreal(Y) && ~issparse(Y));
    for k = 1:prod(d) / 4
      % Block k of Y from block k of X, the same bits as alone.
      assert(isequal(Y(:, :, k), fn.f(Xd(:, :, k))));
    end
  end
end

function test_empty_stacks(fn)
  assert(size(fn.f(zeros(2, 2, 0))), [2 2 0]);
  assert(size(fn.f(zeros(2, 2, 3, 0))), [2 2 3 0]);
end

function test_symmetry_tolerance(fn)
  tolerance = fn.facts.symmetryTolerance;
  Y = fn.f([1 tolerance; 0 1]);                   % exactly the tolerance
  Y = fn.f([1 NaN; 1 1]);                         % NaN passes the test
  Y = fn.f([3 1 + 5e-10; 1 2]);                   % M12 is used
  assert(isequal(Y, fn.f([3 1 + 5e-10; 1 + 5e-10 2])));
  Y = fn.f([3 1; NaN 2]);                         % M21 = NaN: finite, from M12
  assert(isequal(Y, fn.f([3 1; 1 2])));
  expect_error(fn, @() fn.f([1 2 * tolerance; 0 1]), '', fn.facts.notSymmetric);
end

function test_complex_input_uses_real_parts(fn)
  X = spd_stack(5, 2);
  Y = fn.f(complex(X, ones(size(X))));
  assert(isreal(Y));
  assert(isequal(Y, fn.f(X)));
end

% The contract of a call, the same for every kind of module: each row a
% call (FN stands for the function, X for eye(2), tolerance for the
% symmetry tolerance), the identifier and the message it must raise,
% exactly as Octave's MEX interface raises them. The call assigns no
% output.
function test_contract_table(fn)
  nargin_id = fn.facts.narginId;
  nargout_id = fn.facts.nargoutId;
  inputs = fn.facts.inputCount;
  outputs = fn.facts.outputCount;
  shape = fn.facts.not2x2;
  class = fn.facts.notFullDouble;
  symmetric = fn.facts.notSymmetric;
  cases = {
    'R = FN();',                               nargin_id,  inputs
    'R = FN(X, X);',                           nargin_id,  inputs
    '[R, S] = FN(X, X);',                      nargin_id,  inputs   % inputs checked first
    'FN();',                                   nargin_id,  inputs
    'FN(X);',                                  nargout_id, outputs  % a bare call asks for none
    'FN(X)',                                   nargout_id, outputs
    '[R, S] = FN(X);',                         nargout_id, outputs
    '[R, S] = FN(ones(3));',                   nargout_id, outputs  % outputs before the input
    'R = FN(ones(3));',                        '', shape
    'R = FN(ones(1, 4));',                     '', shape
    'R = FN(ones(4, 1));',                     '', shape
    'R = FN(ones(2, 3));',                     '', shape
    'R = FN(ones(3, 2));',                     '', shape
    'R = FN(zeros(0, 0));',                    '', shape
    'R = FN(ones(2, 1, 2));',                  '', shape
    'R = FN(''ab'');',                         '', shape   % the shape before the class
    'R = FN({1});',                            '', shape
    'R = FN(single(ones(3)));',                '', shape
    'R = FN(@sin);',                           '', shape
    'R = FN(single(X));',                      '', class
    'R = FN(single(complex(X, 1)));',          '', class
    'R = FN(zeros(2, 2, 0, ''single''));',     '', class
    'R = FN(int8(X));',                        '', class
    'R = FN(uint16(X));',                      '', class
    'R = FN(int64(X));',                       '', class
    'R = FN(true(2));',                        '', class
    'R = FN([''ab''; ''cd'']);',               '', class
    'R = FN(cell(2, 2));',                     '', class
    'R = FN(repmat(struct(''a'', 1), 2, 2));', '', class
    'R = FN(sparse(X));',                      '', class
    'R = FN(sparse(complex(X, X)));',          '', class
    'R = FN([1 2 * tolerance; 0 1]);',         '', symmetric
    'R = FN([1 Inf; 1 1]);',                   '', symmetric
    'R = FN(cat(3, X, X, [1 1e-6; 0 1]));',    '', symmetric  % the third block fails
    'R = FN(complex([1 1; 0 1], 0));',         '', symmetric
  };
  X = eye(2);
  tolerance = fn.facts.symmetryTolerance;
  for k = 1:rows(cases)
    [call, identifier, message] = cases{k, :};
    R = 'untouched';
    S = 'untouched';
    try
      eval(strrep(call, 'FN', fn.name));
      error('no error from %s', call);
    catch err
      assert(strcmp(err.identifier, identifier), '%s: identifier "%s"', call, err.identifier);
      assert(strcmp(err.message, [fn.name ': ' message]), '%s: "%s"', call, err.message);
    end
    assert(strcmp(R, 'untouched') && strcmp(S, 'untouched'), '%s assigned an output', call);
  end
end

% Arrays that pass, whatever Octave keeps them as: a diagonal and a
% permutation matrix, a complex array (its real parts), a column and a
% range reshaped; each gives the bits of its full real double array. The
% input is left as it was.
function test_inputs_that_pass(fn)
  X = spd_stack(9, 6);
  cases = {
    eye(2),                        [1 0; 0 1]
    2 * eye(2),                    [2 0; 0 2]
    eye(2)([2 1], :),              [0 1; 1 0]
    complex(X, -X),                X
    complex([2 1; 1 2], [0 5; -5 0]), [2 1; 1 2]
    reshape(1:4, 2, 2) .* [1 1; 1.5 1], [1 3; 3 4]
    reshape(X(:), 2, 2, 3, 3),     reshape(X, 2, 2, 3, 3)
  };
  for k = 1:rows(cases)
    [given, full_real] = cases{k, :};
    before = given;
    Y = fn.f(given);
    R = fn.f(full_real);
    assert(size(Y), size(full_real));
    assert(isequal(typecast(Y(:), 'uint64'), typecast(R(:), 'uint64')), 'case %d', k);
    assert(isequal(given, before), 'case %d: the input changed', k);
  end
  % The result is an array of its own: writing it leaves X as it was.
  Xcopy = X;
  Y = fn.f(X);
  Y(1) = 42;
  assert(isequal(X, Xcopy));
end

% The shared vectors through the module: each block alone, and every
% passing block in one stack, bit for bit as the committed results (NaN
% bits included); each failing block alone raises the symmetry error.
function test_shared_vectors(fn, blocks_file, expected_file)
  words = strsplit(strtrim(fileread(blocks_file)));
  X = reshape(hex2num(char(words(:))), 2, 2, []);
  expected = strtrim(strsplit(strtrim(fileread(expected_file)), "\n"));
  assert(numel(expected), size(X, 3));
  passing = ~strcmp(expected, 'fail');
  assert(any(~passing) && any(passing));
  bits = @(Y) strjoin(cellstr(num2hex(Y(:))), ' ');
  for k = find(~passing)
    try
      Y = fn.f(X(:, :, k));
      error('block %d passed; expected to fail', k);
    catch err
      assert(err.message, [fn.name ': ' fn.facts.notSymmetric]);
    end
  end
  for k = find(passing)
    assert(strcmp(bits(fn.f(X(:, :, k))), expected{k}), 'block %d alone differs', k);
  end
  Y = fn.f(X(:, :, passing));
  together = arrayfun(@(j) bits(Y(:, :, j)), 1:size(Y, 3), 'UniformOutput', false);
  differ = find(~strcmp(together, expected(passing)), 1);
  assert(isempty(differ), 'passing block %d of the stack differs', differ);
end

function test_log_worked_examples(fn)
  Y = velquin(2.5 * eye(2));
  assert(Y(1, 1), log(2.5), eps);
  assert(Y(1, 1) == Y(2, 2));
  assert(1 ./ [Y(1, 2) Y(2, 1)], [-Inf -Inf]);   % off-diagonals are -0
  Y = velquin(diag([1 4]));
  assert(Y(1, 1) == 0 && Y(2, 2) == log(4));
  assert(1 ./ [Y(1, 2) Y(2, 1)], [Inf Inf]);     % +0
  assert(velquin([2 1; 1 2]), repmat(log(3) / 2, 2), 4 * eps);
  assert(velquin([3 1; 1 2]), [1.019923 0.430409; 0.430409 0.589514], 1e-6);
  assert(all(isnan(velquin(zeros(2)))(:)));
  assert(all(isnan(velquin([1 2; 2 1]))(:)));
end

function test_exp_worked_examples(fn)
  assert(isequal(velquinexp(zeros(2)), eye(2)));
  Y = velquinexp(2.5 * eye(2));
  assert(Y(1, 1), exp(2.5), eps(exp(2.5)));
  assert(Y(1, 1) == Y(2, 2));
  assert(1 ./ [Y(1, 2) Y(2, 1)], [-Inf -Inf]);   % off-diagonals are -0
  Y = velquinexp(diag([1 4]));
  assert([Y(1, 1) Y(2, 2)], [exp(1) exp(4)], 2 * eps(exp(4)));
  assert(1 ./ [Y(1, 2) Y(2, 1)], [Inf Inf]);     % +0
  assert(velquinexp([0 1; 1 0]), [cosh(1) sinh(1); sinh(1) cosh(1)], 4 * eps);
  % Overflow and underflow element by element, never 0 * Inf = NaN.
  assert(velquinexp(diag([1000 0])), [Inf 0; 0 1]);
  assert(velquinexp(diag([-1000 2])), [0 0; 0 exp(2)], eps(exp(2)));
  assert(all(isnan(velquinexp([NaN 0; 0 1]))(:)));
end

function test_log_agrees_with_logm(fn)
  X = spd_stack(2000, 3);
  Y = velquin(X);
  worst = 0;
  for k = 1:size(X, 3)
    R = logm(X(:, :, k));
    worst = max(worst, norm(Y(:, :, k) - R, 1) / max(1, norm(R, 1)));
  end
  assert(worst < 1e-13, 'largest relative difference from logm: %g', worst);
end

% Octave's expm is a Pade approximant with scaling and squaring, itself
% accurate to a few ulps: the two agree normwise, relative to the norm of
% the result and to max(1, max|Y|), as the kernel's bound says.
function test_exp_agrees_with_expm(fn)
  rand('seed', 4);
  Y = velquin(spd_stack(2000, 4)) * 5;   % eigenvalues -10..10, any angle
  Z = velquinexp(Y);
  worst = 0;
  for k = 1:size(Y, 3)
    R = expm(Y(:, :, k));
    worst = max(worst, norm(Z(:, :, k) - R, 1) / norm(R, 1) / max(1, max(abs(Y(:, :, k)(:)))));
  end
  assert(worst < 1e-13, 'largest relative difference from expm: %g', worst);
end

% The way back and forth through both modules: exp(log X) is X.
function test_exp_of_log(fn)
  X = spd_stack(2000, 5);
  Z = velquinexp(velquin(X));
  worst = max(abs(Z(:) - X(:))) / max(abs(X(:)));
  assert(worst < 1e-13, 'exp(log X) differs from X by %g', worst);
end

args = argv();
module_dir = args{1};
name = args{2};
kind = args{3};
addpath(module_dir);
addpath(fileparts(mfilename('fullpath')));
% The module under test is the one this run names, not another on the path.
assert(any(strcmp(kind, {'mex', 'oct'})), 'KIND is mex or oct, not %s', kind);
assert(canonicalize_file_name(which(name)), ...
       canonicalize_file_name(fullfile(module_dir, [name '.' kind])));
fn = struct('name', name, 'f', str2func(name), 'facts', gateway_facts(args{4}));
tests = {@test_shapes_and_blockwise_results, @test_empty_stacks, @test_symmetry_tolerance, ...
         @test_complex_input_uses_real_parts, @test_contract_table, @test_inputs_that_pass};
% Each function's own: a function of the table without them stops here.
switch name
  case 'velquin'
    tests = [tests, {@test_log_worked_examples, @test_log_agrees_with_logm}];
  case 'velquinexp'
    tests = [tests, {@test_exp_worked_examples, @test_exp_agrees_with_expm, @test_exp_of_log}];
  otherwise
    error('no worked examples for %s in run_tests.m', name);
end
[passed, failed] = run_test_list(tests, fn);
if numel(args) >= 6
  [p, f] = run_test_list({@test_shared_vectors}, fn, args{5}, args{6});
  passed = passed + p;
  failed = failed + f;
else
  printf('skipped test_shared_vectors: no vector files given\n');
end
printf('octave %s (%s): %d passed, %d failed\n', name, kind, passed, failed);
exit(failed > 0);
