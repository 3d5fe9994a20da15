% velquin or velquinexp in GNU Octave under load: a stack of twenty
% million blocks, and a thousand calls down every path an Octave call can
% take (a result, or each error), with the process's resident memory read
% from /proc/self/status before and after. Nothing may be retained by a call:
% not the output of a successful call once it is cleared, not the partly
% filled output of a call that fails the symmetry test, nothing on the
% paths that raise an error before allocating.
% Usage: octave-cli stress.m MODULE_DIR FUNCTION FACTS
% (FUNCTION: velquin or velquinexp; FACTS: the file print_gateway_facts
% wrote for it, with the gateway's messages and the symmetry tolerance)
1;

function kb = resident_kb(field_name = 'VmRSS')
  field = regexp(fileread('/proc/self/status'), [field_name ':\s*(\d+)'], 'tokens', 'once');
  kb = str2double(field{1});
end

% The gateway's calls in each form Octave can make them, of the function
% f; every one is made as a statement, so that no output outlives it.
function one_output(f, X)
  Y = f(X);
end
function no_output(f, X)
  f(X);
end
function two_outputs(f, X)
  [A, B] = f(X);
end
function no_input(f)
  Y = f();
end
function no_input_no_output(f)
  f();
end
function two_inputs(f, X)
  Y = f(X, X);
end
function three_inputs_two_outputs(f, X)
  [A, B] = f(X, X, X);
end

% A stack of 105 * m positive definite blocks that repeats every 105
% blocks, so that every block of a result can be checked against the
% period's.
function X = periodic_stack(m)
  k = 0:104;
  P = zeros(2, 2, 105);
  P(1, 1, :) = 2 + mod(k, 7);
  P(2, 2, :) = 3 + mod(k, 5) / 4;
  P(1, 2, :) = mod(k, 3) - 1 + mod(k, 5) / 8;
  P(2, 1, :) = P(1, 2, :);
  X = repmat(P, 1, 1, m);
end

function check_periodic_result(f, X, Y)
  period = 105;
  n = size(X, 3);
  assert(size(Y), size(X));
  P = f(X(:, :, 1:period));
  chunk = period * 10000;
  for first = 1:chunk:n
    last = min(n, first + chunk - 1);
    expected = repmat(P, 1, 1, ceil((last - first + 1) / period));
    assert(isequal(Y(:, :, first:last), expected(:, :, 1:last - first + 1)), ...
           'blocks %d to %d differ from the period''s results', first, last);
  end
end

function assert_reclaimed(before, what)
  % A retained output of the stacks below is hundreds of megabytes; the
  % allocator's own slack is a few.
  growth = resident_kb() - before;
  printf('       %-44s resident %+8d kB\n', what, growth);
  assert(growth < 64 * 1024, '%s: %d kB still resident', what, growth);
end

function test_large_stacks(fn)
  f = fn.f;
  message = [fn.name ': ' fn.facts.notSymmetric];
  % 20000085 blocks, 640 MB each for input and output; an odd count, so
  % that every vector path ends in a partial step.
  for m = 190477
    X = periodic_stack(m);
    n = size(X, 3);
    before = resident_kb();
    for repeat = 1:2
      Y = f(X);
      if repeat == 1
        check_periodic_result(f, X, Y);
      end
      clear Y;
      assert_reclaimed(before, sprintf('%d blocks, call %d', n, repeat));
    end
    for failing = [n, floor(n / 2)]
      X(2, 1, failing) = X(1, 2, failing) + 1e-6;
      Y = 'untouched';
      try
        Y = f(X);
        error('no error raised for block %d', failing);
      catch err
        assert(err.message, message);
      end
      assert(Y, 'untouched');
      X(2, 1, failing) = X(1, 2, failing);
      assert_reclaimed(before, sprintf('%d blocks, failing at block %d', n, failing));
    end
    clear X;
  end
end

function test_every_path_keeps_memory_steady(fn)
  f = fn.f;
  rand('seed', 7);
  X = periodic_stack(40) .* (1 + rand(1, 1, 4200));   % 4200 blocks
  first_asymmetric = X; first_asymmetric(2, 1, 1) += 1e-6;
  last_asymmetric = X; last_asymmetric(2, 1, end) += 2 * fn.facts.symmetryTolerance;
  s.field = 1;
  nargin_id = fn.facts.narginId;
  nargout_id = fn.facts.nargoutId;
  inputs = fn.facts.inputCount;
  outputs = fn.facts.outputCount;
  shape = fn.facts.not2x2;
  full = fn.facts.notFullDouble;
  symmetric = fn.facts.notSymmetric;
  % name, call, identifier, message ('' for a call that succeeds)
  paths = {
    'result, 4200 blocks',            @() one_output(f, X),                       '', ''
    'result from complex input',      @() one_output(f, complex(X, 1)),           '', ''
    'result, 2x2x0',                  @() one_output(f, zeros(2, 2, 0)),          '', ''
    'result, 2x2',                    @() one_output(f, [2 1; 1 2]),              '', ''
    'no input',                       @() no_input(f),                            nargin_id, inputs
    'no input, no output',            @() no_input_no_output(f),                  nargin_id, inputs
    'two inputs',                     @() two_inputs(f, X),                       nargin_id, inputs
    'three inputs, two outputs',      @() three_inputs_two_outputs(f, X),         nargin_id, inputs
    'no output',                      @() no_output(f, X),                        nargout_id, outputs
    'two outputs',                    @() two_outputs(f, X),                      nargout_id, outputs
    '3x3',                            @() one_output(f, ones(3)),                 '', shape
    '1x4',                            @() one_output(f, ones(1, 4)),              '', shape
    '4x1',                            @() one_output(f, ones(4, 1)),              '', shape
    '2x3',                            @() one_output(f, ones(2, 3)),              '', shape
    '0x0',                            @() one_output(f, []),                      '', shape
    '2x1x2',                          @() one_output(f, ones(2, 1, 2)),           '', shape
    'char row',                       @() one_output(f, 'ab'),                    '', shape
    'cell 1x1',                       @() one_output(f, {1}),                     '', shape
    'single',                         @() one_output(f, single(X)),               '', full
    'int8',                           @() one_output(f, int8(X)),                 '', full
    'uint8',                          @() one_output(f, uint8(X)),                '', full
    'int16',                          @() one_output(f, int16(X)),                '', full
    'uint16',                         @() one_output(f, uint16(X)),               '', full
    'int32',                          @() one_output(f, int32(X)),                '', full
    'uint32',                         @() one_output(f, uint32(X)),               '', full
    'int64',                          @() one_output(f, int64(X)),                '', full
    'uint64',                         @() one_output(f, uint64(X)),               '', full
    'logical',                        @() one_output(f, X > 2),                   '', full
    'char 2x2',                       @() one_output(f, ['ab'; 'cd']),            '', full
    'cell 2x2',                       @() one_output(f, cell(2, 2)),              '', full
    'struct 2x2',                     @() one_output(f, repmat(s, 2, 2)),         '', full
    'sparse',                         @() one_output(f, sparse([2 1; 1 2])),      '', full
    'sparse complex',                 @() one_output(f, sparse(complex(eye(2), eye(2)))), '', full
    'single complex',                 @() one_output(f, complex(single(X), 1)),   '', full
    'single 2x2x0',                   @() one_output(f, zeros(2, 2, 0, 'single')), '', full
    'first block not symmetric',      @() one_output(f, first_asymmetric),        '', symmetric
    'last block not symmetric',       @() one_output(f, last_asymmetric),         '', symmetric
  };
  calls = 1000;
  start = resident_kb();
  for p = 1:rows(paths)
    [name, call, identifier, message] = paths{p, :};
    expected = '';
    if ~isempty(message)
      expected = [fn.name ': ' message];   % how Octave shows a MEX error
    end
    for k = 1:calls + 20
      if k == 21
        before = resident_kb();   % after a warm-up
      end
      try
        call();
        raised = ''; raised_identifier = '';
      catch err
        raised = err.message; raised_identifier = err.identifier;
      end
      assert(strcmp(raised, expected) && strcmp(raised_identifier, identifier), ...
             '%s: raised "%s" "%s"', name, raised_identifier, raised);
    end
    growth = resident_kb() - before;
    printf('       %-44s resident %+8d kB after %d calls\n', name, growth, calls);
    assert(growth < 4096, '%s: %d kB more resident after %d calls', name, growth, calls);
  end
  total = resident_kb() - start;
  printf('       %-44s resident %+8d kB\n', 'all paths', total);
  assert(total < 8192, 'all paths: %d kB more resident', total);
end

args = argv();
module_dir = args{1};
name = args{2};
addpath(module_dir);
addpath(fileparts(mfilename('fullpath')));
fn = struct('name', name, 'f', str2func(name), 'facts', gateway_facts(args{3}));
tests = {@test_large_stacks, @test_every_path_keeps_memory_steady};
[passed, failed] = run_test_list(tests, fn);
printf('octave stress, %s: %d passed, %d failed, peak resident %d MB\n', name, passed, failed, ...
       round(resident_kb('VmHWM') / 1024));
exit(failed > 0);
