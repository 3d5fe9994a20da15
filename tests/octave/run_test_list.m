function [passed, failed] = run_test_list(tests, varargin)
  % Runs each test function of the cell array `tests` with the arguments
  % that follow, reporting one line each ("ok" with its time, or "FAILED"
  % with the error), and counts them.
  passed = 0; failed = 0;
  for k = 1:numel(tests)
    name = func2str(tests{k});
    try
      tic;
      tests{k}(varargin{:});
      passed = passed + 1;
      printf('ok     %s (%.1f s)\n', name, toc);
    catch err
      failed = failed + 1;
      printf('FAILED %s: %s\n', name, err.message);
    end
  end
end
