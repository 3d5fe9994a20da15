% velquin in GNU Octave, the real host: results, shapes, every error an
% Octave call can reach, and agreement with Octave's own logm.
% Usage: octave-cli run_tests.m MODULE_DIR
1;

function expect_error(call, identifier, message, X)
  % `call` is a function handle, or code to evaluate with X in scope (for
  % calls that request no output or two). Octave prefixes a MEX error's text
  % with the function's name.
  try
    if ischar(call)
      eval(call);
    else
      unused = call();
    end
  catch err
    assert(err.identifier, identifier);
    assert(err.message, ['velquin: ' message]);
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

function test_shapes_and_blockwise_results()
  X = spd_stack(12, 1);
  for dims = {[2 2], [2 2 12], [2 2 3 4], [2 2 1 12]}
    d = dims{1};
    Xd = reshape(X(:, :, 1:prod(d) / 4), d);
    Y = velquin(Xd);
    assert(size(Y), d);
    assert(isa(Y, 'double') && isreal(Y) && ~issparse(Y));
    for k = 1:prod(d) / 4
      % Block k of Y from block k of X, the same bits as alone.
      assert(isequal(Y(:, :, k), velquin(Xd(:, :, k))));
    end
  end
end

function test_empty_stacks()
  assert(size(velquin(zeros(2, 2, 0))), [2 2 0]);
  assert(size(velquin(zeros(2, 2, 3, 0))), [2 2 3 0]);
end

function test_worked_examples()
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

function test_symmetry_tolerance()
  Y = velquin([1 1e-9; 0 1]);                     % exactly the tolerance
  Y = velquin([1 NaN; 1 1]);                      % NaN passes the test
  Y = velquin([3 1 + 5e-10; 1 2]);                % M12 is used
  assert(isequal(Y, velquin([3 1 + 5e-10; 1 + 5e-10 2])));
  Y = velquin([3 1; NaN 2]);                      % M21 = NaN: finite, from M12
  assert(isequal(Y, velquin([3 1; 1 2])));
  expect_error(@() velquin([1 2e-9; 0 1]), '', 'VELQUIN only works for symmetric matrices.');
end

function test_complex_input_uses_real_parts()
  X = spd_stack(5, 2);
  Y = velquin(complex(X, ones(size(X))));
  assert(isreal(Y));
  assert(isequal(Y, velquin(X)));
end

function test_argument_count_errors()
  X = eye(2);
  nargin_id = 'MATLAB:mexcpp:nargin';
  nargout_id = 'MATLAB:mexcpp:nargout';
  expect_error(@() velquin(), nargin_id, 'VELQUIN requires one input.');
  expect_error(@() velquin(X, X), nargin_id, 'VELQUIN requires one input.');
  expect_error('[a, b] = velquin(X, X);', nargin_id, 'VELQUIN requires one input.', X);
  expect_error('velquin();', nargin_id, 'VELQUIN requires one input.', X);
  expect_error('velquin(X);', nargout_id, 'VELQUIN produces one output.', X);
  expect_error('[a, b] = velquin(X);', nargout_id, 'VELQUIN produces one output.', X);
end

function test_shape_and_class_errors()
  for bad = {ones(3), ones(1, 4), ones(4, 1), ones(2, 3), ones(3, 2), zeros(0, 0), ones(2, 1, 2), 'ab', {1}}
    expect_error(@() velquin(bad{1}), '', 'VELQUIN only works for 2x2 matrices.');
  end
  s.a = 1;
  classes = {single(eye(2)), int8(eye(2)), uint16(eye(2)), int64(eye(2)), true(2), ...
             ['ab'; 'cd'], cell(2, 2), repmat(s, 2, 2), sparse(eye(2)), ...
             sparse(complex(eye(2), eye(2))), single(complex(eye(2), 1)), zeros(2, 2, 0, 'single')};
  for k = 1:numel(classes)
    expect_error(@() velquin(classes{k}), '', 'VELQUIN requires a full double array.');
  end
end

function test_error_leaves_output_unassigned()
  X = cat(3, eye(2), eye(2), [1 1e-6; 0 1]);
  Y = 'untouched';
  try
    Y = velquin(X);
  catch err
    assert(err.message, 'velquin: VELQUIN only works for symmetric matrices.');
  end
  assert(Y, 'untouched');
end

function test_agrees_with_logm()
  X = spd_stack(2000, 3);
  Y = velquin(X);
  worst = 0;
  for k = 1:size(X, 3)
    R = logm(X(:, :, k));
    worst = max(worst, norm(Y(:, :, k) - R, 1) / max(1, norm(R, 1)));
  end
  assert(worst < 1e-13, 'largest relative difference from logm: %g', worst);
end

module_dir = argv(){1};
addpath(module_dir);
addpath(fileparts(mfilename('fullpath')));
tests = {@test_shapes_and_blockwise_results, @test_empty_stacks, @test_worked_examples, ...
         @test_symmetry_tolerance, @test_complex_input_uses_real_parts, ...
         @test_argument_count_errors, @test_shape_and_class_errors, ...
         @test_error_leaves_output_unassigned, @test_agrees_with_logm};
[passed, failed] = run_test_list(tests);
printf('octave: %d passed, %d failed\n', passed, failed);
exit(failed > 0);
