function check_help(module_dir, repo_root, name, extension, facts_dir)
% The module NAME (a function of cmake/matrix_functions.txt) in
% module_dir, NAME.mex or the native NAME.oct (EXTENSION: mex or oct), is
% what `NAME` runs, and NAME.m beside it, the repository's help file, is
% what `help NAME` shows (the MEX module's help is read from it, the
% native entry carries its text), laid out as a built-in's help within 80
% columns: its call, every message the gateways can raise, in their order
% of checks, the same list as the README's, each remedy for the variable
% of its call, an example whose printed output is what the module gives,
% and Octave tests that `test NAME` runs. The messages are the gateway's
% own, as a build wrote them to facts_dir/NAME.txt (print_gateway_facts);
% that both kinds of module raise them in that order is the contract
% table's to show (tests/octave/run_tests.m).
upper_name = upper(name);
% The gateway's identifiers and messages, in the order it checks, from its
% own table.
addpath(fullfile(repo_root, 'tests', 'octave'));
facts = gateway_facts(fullfile(facts_dir, [name '.txt']));
messages = facts.messages;

module = canonicalize_file_name(fullfile(module_dir, [name '.' extension]));
assert(exist(name) == 3, '%s is not a compiled function here', name);
assert(canonicalize_file_name(which(name)), module);

% Documentation, and as code only the error that says how to build the
% module, which runs where no module comes before the help file.
help_file = fullfile(module_dir, [name '.m']);
assert(strcmp(fileread(help_file), fileread(fullfile(repo_root, 'toolbox', [name '.m']))), ...
       '%s is not toolbox/%s.m', help_file, name);
code = regexp(fileread(help_file), '^[ \t]*[^%\s][^\n]*', 'match', 'lineanchors');
assert(strcmp(code{1}, sprintf('function varargout = %s(varargin)', name)), ...
       '%s.m does not begin as a function file: %s', name, code{1});
statement = strjoin(code(2:end - 1), ' ');
assert(strncmp(statement, sprintf('error(''%s:noModule'',', name), numel(name) + 18) && ...
       any(strfind(statement, 'build_velquin')) && strcmp(code{end}, 'end'), ...
       '%s.m holds code beside its missing-module error: %s', name, strjoin(code, ' | '));

lines = strsplit(fileread(help_file), "\n");
wide = find(cellfun(@numel, lines) > 80, 1);
assert(isempty(wide), '%s.m line %d is wider than 80 columns', name, wide);

[text, format] = get_help_text(name);
assert(format, 'plain text');
assert(strcmp(text, get_help_text(help_file)), 'help %s is not the text of %s', name, help_file);
assert(strncmp(text, [upper_name ' '], numel(upper_name) + 1), 'H1 line: %s', strtok(text, "\n"));
assert(isempty(strfind(text, '%!')), 'help shows the Octave tests');
% Its call, the usage line below the H1 line: OUT = NAME(IN).
call = regexp(text, ['^\s+(\w+) = ' upper_name '\((\w+)\) returns the '], 'tokens', 'once', ...
              'lineanchors');
assert(numel(call) == 2, 'help %s has no usage line "OUT = %s(IN) returns the ..."', ...
       name, upper_name);
[out, in] = call{:};
call = sprintf('%s = %s(%s)', out, upper_name, in);
for phrase = {facts.narginId, facts.nargoutId, ...
              ['double(' in ')'], sprintf('permute(%s, [2 1 3:ndims(%s)])', in, in), ...
              sprintf('find(abs(%s(1,2,:) - %s(2,1,:))', in, in)}
  assert(any(strfind(lower(text), lower(phrase{1}))), 'help lacks "%s"', phrase{1});
end
% A built-in's order: usage and rules first, the formula after See also.
sections = {call, 'Input rules:', 'Output:', 'Errors', 'Example:', 'See also ', 'Method:'};
where = cellfun(@(s) min([strfind(text, s), Inf]), sections);
assert(all(isfinite(where)) && issorted(where), 'help sections out of order: %s', ...
       strjoin(sections(~isfinite(where)), ', '));

readme = fileread(fullfile(repo_root, 'README.md'));
for doc = {{'help', text}, {'README.md', readme}}
  where = cellfun(@(m) min([strfind(doc{1}{2}, m), Inf]), messages);
  assert(all(isfinite(where)), '%s lacks "%s"', doc{1}{1}, ...
         messages{find(~isfinite(where), 1)});
  assert(issorted(where), '%s lists the errors out of order', doc{1}{1});
end

% Each error an Octave call can reach says what the list says, at its place.
X = eye(2);
reachable = {'R = FN();', 'inputCount'; 'FN(X);', 'outputCount'; ...
             'R = FN(ones(3));', 'not2x2'; 'R = FN(single(X));', 'notFullDouble'; ...
             'R = FN([1 1; 0 1]);', 'notSymmetric'};
for k = 1:rows(reachable)
  try
    eval(strrep(reachable{k, 1}, 'FN', name));
    error('no error from %s', reachable{k, 1});
  catch err
    assert(err.message, [name ': ' facts.(reachable{k, 2})]);
  end
end

% The example: run its code, compare with the output it shows.
lines = strsplit(text, "\n");
first = find(strcmp(strtrim(lines), 'Example:')) + 1;
shown = find(strcmp(strtrim(lines), 'gives'));
assert(isscalar(first) && isscalar(shown) && shown > first, 'no example in help');
evalc(strjoin(lines(first:shown - 1), "\n"));
numbers = [];
for line = lines(shown + 1:end)
  if isempty(regexp(line{1}, '^\s+[-0-9.]', 'once'))
    if any(strfind(line{1}, '=')), continue; else, break; end
  end
  numbers = [numbers; sscanf(line{1}, '%f')];
end
result = eval(out);
expected = reshape(permute(result, [2 1 3]), [], 1);  % displayed row by row
assert(size(numbers), size(expected));
assert(numbers, expected, 5e-5);

% `test NAME` runs the Octave tests of this help file, against this
% module, and all of them pass.
assert(canonicalize_file_name(file_in_loadpath([name '.m'])), ...
       canonicalize_file_name(help_file));
[passed, total] = test(name, 'quiet', stdout);
assert(total > 0 && passed == total, 'test %s: %d of %d passed', name, passed, total);
end
