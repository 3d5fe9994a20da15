% velquin and velquinexp in GNU Octave, the real host: results, shapes,
% every error an Octave call can reach, the same for both functions, and
% each function's worked examples and agreement with Octave's own logm or
% expm.
% Usage: octave-cli run_tests.m MODULE_DIR FUNCTION FACTS
% (FUNCTION: velquin or velquinexp; FACTS: the file print_gateway_facts
% wrote for it, with the gateway's messages and the symmetry tolerance)
1;

function expect_error(fn, call, identifier, message, X)
  % `call` is a function handle, or code to evaluate with X in scope (for
  % calls that request no output or two) where FN stands for the
  % function's name; `message` is one of the gateway's (fn.facts). Octave
  % prefixes a MEX error's text with the function's name.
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

function test_argument_count_errors(fn)
  X = eye(2);
  nargin_id = 'MATLAB:mexcpp:nargin';
  nargout_id = 'MATLAB:mexcpp:nargout';
  inputs = fn.facts.inputCount;
  outputs = fn.facts.outputCount;
  expect_error(fn, @() fn.f(), nargin_id, inputs);
  expect_error(fn, @() fn.f(X, X), nargin_id, inputs);
  expect_error(fn, '[a, b] = FN(X, X);', nargin_id, inputs, X);
  expect_error(fn, 'FN();', nargin_id, inputs, X);
  expect_error(fn, 'FN(X);', nargout_id, outputs, X);
  expect_error(fn, '[a, b] = FN(X);', nargout_id, outputs, X);
end

function test_shape_and_class_errors(fn)
  for bad = {ones(3), ones(1, 4), ones(4, 1), ones(2, 3), ones(3, 2), zeros(0, 0), ones(2, 1, 2), 'ab', {1}}
    expect_error(fn, @() fn.f(bad{1}), '', fn.facts.not2x2);
  end
  s.a = 1;
  classes = {single(eye(2)), int8(eye(2)), uint16(eye(2)), int64(eye(2)), true(2), ...
             ['ab'; 'cd'], cell(2, 2), repmat(s, 2, 2), sparse(eye(2)), ...
             sparse(complex(eye(2), eye(2))), single(complex(eye(2), 1)), zeros(2, 2, 0, 'single')};
  for k = 1:numel(classes)
    expect_error(fn, @() fn.f(classes{k}), '', fn.facts.notFullDouble);
  end
end

function test_error_leaves_output_unassigned(fn)
  X = cat(3, eye(2), eye(2), [1 1e-6; 0 1]);
  Y = 'untouched';
  try
    Y = fn.f(X);
  catch err
    assert(err.message, [fn.name ': ' fn.facts.notSymmetric]);
  end
  assert(Y, 'untouched');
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
addpath(module_dir);
addpath(fileparts(mfilename('fullpath')));
fn = struct('name', name, 'f', str2func(name), 'facts', gateway_facts(args{3}));
tests = {@test_shapes_and_blockwise_results, @test_empty_stacks, @test_symmetry_tolerance, ...
         @test_complex_input_uses_real_parts, @test_argument_count_errors, ...
         @test_shape_and_class_errors, @test_error_leaves_output_unassigned};
if strcmp(name, 'velquin')
  tests = [tests, {@test_log_worked_examples, @test_log_agrees_with_logm}];
else
  tests = [tests, {@test_exp_worked_examples, @test_exp_agrees_with_expm, @test_exp_of_log}];
end
[passed, failed] = run_test_list(tests, fn);
printf('octave %s: %d passed, %d failed\n', name, passed, failed);
exit(failed > 0);
