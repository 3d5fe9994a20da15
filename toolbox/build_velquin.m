function modules = build_velquin(outdir, varargin)
%BUILD_VELQUIN Compile velquin's modules from source.
%   BUILD_VELQUIN compiles the module of each function of velquin --
%   velquin, velquinexp -- from its C++ sources with the running session's
%   own compiler, and writes the modules into the folder of this file,
%   beside the help files: in MATLAB the MEX modules (velquin.<mexext>, ...,
%   with mex), in GNU Octave its native modules (velquin.oct, ..., with
%   mkoctfile), which run faster there than MEX modules (Octave's MEX
%   interface copies the input and the result once more each). With that
%   folder on the path, they run at once, in the same session. It prints a
%   line for each step.
%
%   BUILD_VELQUIN(OUTDIR) writes the modules into OUTDIR instead, with a
%   copy of each help file beside them; add OUTDIR to the path to use them.
%   BUILD_VELQUIN(OUTDIR, OPT1, OPT2, ...) passes further options to mex
%   or mkoctfile, for example '-v' to show every compiler command, or, in
%   Octave, '-g' for debug information.
%   MODULES = BUILD_VELQUIN(...) returns the modules' paths, a cell array.
%
%   The sources lie one folder up from this file: the kernel (kernel/), the
%   gateways (gateway/), the table of the functions
%   (cmake/matrix_functions.txt) and the compiler flags
%   (cmake/compiler_flags.txt). In MATLAB, mex compiles every
%   kernel/src/*.cpp once and links it into each function's module with
%   the MEX entry, gateway/mex_entry.cpp, compiled with the function's row
%   of the table. In Octave, make runs the native modules' recipe, the
%   Octave package's Makefile (packaging/octave/Makefile in a clone), which
%   pkg install runs too, on every core, in a copy of the sources in a
%   temporary folder; it needs make besides mkoctfile.
%
%   MATLAB: pick a C++ compiler first with "mex -setup C++": MSVC or
%   MinGW-w64 on Windows, Xcode's clang on macOS, gcc on Linux. Every
%   compiler is told to keep the kernel's order of operations -- no fused
%   multiply-add contraction, no fast-math -- so the modules give the same
%   numbers as the released ones. Intel's compilers, which default to fast
%   floating point, are refused.
%
%   See also velquin, velquinexp, mex, mkoctfile.

% Copyright (c) The velquin developers. MIT License.

here = fileparts(mfilename('fullpath'));
if nargin < 1 || isempty(outdir)
  outdir = here;
end
root = velquin_source_root(here);
functions = velquin_function_table(root);
names = {functions.name};
if ~exist(outdir, 'dir')
  mkdir(outdir);
end
% A module already loaded would go on running instead of the new one, and
% on Windows its file could not be overwritten.
for k = 1:numel(names)
  clear(names{k});
end

octave = exist('OCTAVE_VERSION', 'builtin');
if octave
  fprintf('build_velquin: %s as native Octave modules, into %s\n', ...
          strjoin(names, ', '), outdir);
  modules = velquin_build_octave(root, here, names, outdir, varargin);
else
  fprintf('build_velquin: %s as MEX modules, into %s\n', strjoin(names, ', '), outdir);
  modules = velquin_build_matlab(root, functions, outdir, varargin);
end

for k = 1:numel(names)
  % help NAME reads the help file beside the module.
  if ~velquin_same_folder(outdir, here)
    velquin_copy(fullfile(here, [names{k} '.m']), outdir);
  end
  fprintf('build_velquin: %s\n', modules{k});
end

% The session looks for files anew, so the modules shadow the help files
% that it may have found before they were built.
rehash();
if nargout == 0
  clear('modules');  % a plain build_velquin prints only its steps
end
end

function modules = velquin_build_octave(root, here, names, outdir, options)
% make runs the recipe in a copy of the sources laid out like the package's
% src/, so that every path it sees is relative and no folder's name, with
% spaces or not, reaches a make rule; the modules are copied from there.
stage = tempname();
mkdir(stage);
cleanup = onCleanup(@() velquin_remove_folder(stage));
makefile = fullfile(root, 'Makefile');  % the package's src/
if ~exist(makefile, 'file')
  makefile = fullfile(root, 'packaging', 'octave', 'Makefile');  % a clone
end
mkdir(fullfile(stage, 'cmake'));
mkdir(fullfile(stage, 'toolbox'));
velquin_copy(makefile, fullfile(stage, 'Makefile'));
velquin_copy(fullfile(root, 'kernel'), fullfile(stage, 'kernel'));
velquin_copy(fullfile(root, 'gateway'), fullfile(stage, 'gateway'));
for file = {'matrix_functions.txt', 'compiler_flags.txt'}
  velquin_copy(fullfile(root, 'cmake', file{1}), fullfile(stage, 'cmake'));
end
for k = 1:numel(names)
  velquin_copy(fullfile(here, [names{k} '.m']), fullfile(stage, 'toolbox'));
end
% The session's own programs, as pkg install gives them to make.
bindir = __octave_config_info__('bindir');
command = sprintf(['make --no-print-directory -C %s --jobs %d MKOCTFILE=%s OCTAVE=%s ' ...
                   'VELQUIN_OPTIONS=%s modules'], velquin_shell_word(stage), nproc(), ...
                  velquin_shell_word(fullfile(bindir, 'mkoctfile')), ...
                  velquin_shell_word(fullfile(bindir, 'octave')), ...
                  velquin_shell_word(strjoin(options, ' ')));
if ispc() && ~isunix()
  command = ['sh.exe -c "' command '"'];  % make's shell, as pkg install runs it
end
status = system(command);
if status ~= 0
  error('build_velquin:make', 'make failed (status %d): %s', status, command);
end
modules = fullfile(outdir, strcat(names, '.oct'));
for k = 1:numel(names)
  velquin_copy(fullfile(stage, [names{k} '.oct']), modules{k});
end
end

function modules = velquin_build_matlab(root, functions, outdir, options)
% mex compiles the kernel's sources once, into a temporary folder, and
% links their objects into each module with its entry.
objects_dir = tempname();
mkdir(objects_dir);
cleanup = onCleanup(@() velquin_remove_folder(objects_dir));
kernel_sources = dir(fullfile(root, 'kernel', 'src', '*.cpp'));
kernel = fullfile(root, 'kernel', 'src', sort({kernel_sources.name}));
includes = {['-I' fullfile(root, 'kernel', 'include')], ...
            ['-I' fullfile(root, 'kernel', 'src')]};
flags = [{velquin_matlab_api()}, velquin_matlab_flags(root), includes, options];
fprintf('build_velquin: compiling %d kernel sources, kernel/src/*.cpp\n', numel(kernel));
mex(flags{:}, '-c', '-outdir', objects_dir, kernel{:});
found = dir(fullfile(objects_dir, '*.o*'));  % .o, or .obj on Windows
objects = fullfile(objects_dir, {found.name});
entry = fullfile(root, 'gateway', 'mex_entry.cpp');
modules = cell(1, numel(functions));
for k = 1:numel(functions)
  name = functions(k).name;
  fprintf('build_velquin: building %s.%s\n', name, mexext);
  definitions = {['-DVELQUIN_FUNCTION_NAME=' name], ...
                 ['-DVELQUIN_FUNCTION_UPPER_NAME=' upper(name)], ...
                 ['-DVELQUIN_FUNCTION_KERNEL=' functions(k).kernel]};
  mex(flags{:}, definitions{:}, '-outdir', outdir, '-output', name, entry, objects{:});
  modules{k} = fullfile(outdir, [name '.' mexext]);
end
end

function functions = velquin_function_table(root)
% Each function's name and kernel MatrixFunction, from the table's lines
% that are not comments: name, MatrixFunction, shared test vectors.
rows = velquin_table_rows(fullfile(root, 'cmake', 'matrix_functions.txt'));
functions = struct('name', cellfun(@(r) r{1}, rows, 'UniformOutput', false), ...
                   'kernel', cellfun(@(r) r{2}, rows, 'UniformOutput', false));
if isempty(functions)
  error('build_velquin:noFunctions', 'No functions in %s.', ...
        fullfile(root, 'cmake', 'matrix_functions.txt'));
end
end

function rows = velquin_table_rows(file)
% The words of each line of a table file that is neither blank nor a
% comment.
lines = regexp(fileread(file), '\r?\n', 'split');
lines = strtrim(lines);
lines = lines(~cellfun(@isempty, lines) & ~strncmp(lines, '#', 1));
rows = cellfun(@(line) regexp(line, '\s+', 'split'), lines, 'UniformOutput', false);
end

function velquin_copy(source, destination)
[ok, message] = copyfile(source, destination);
if ~ok
  error('build_velquin:copy', 'Cannot copy %s to %s: %s', source, destination, message);
end
end

function word = velquin_shell_word(text)
% One word of a shell command, as pkg install quotes the paths it gives
% make: forward slashes, and spaces escaped for make's own shell.
word = ['''' regexprep(strrep(text, '\', '/'), '([^\\]) ', '$1\\ ') ''''];
end

function velquin_remove_folder(folder)
% The folder and everything in it, without asking (Octave asks before a
% recursive rmdir unless told not to).
if exist('OCTAVE_VERSION', 'builtin')
  confirm_recursive_rmdir(false, 'local');
end
rmdir(folder, 's');
end

function same = velquin_same_folder(a, b)
% Whether two folder names, each absolute or relative, name one folder;
% fileattrib gives each one's full name, without changing the current
% folder (which would break relative entries of the path).
[found_a, a] = fileattrib(a);
[found_b, b] = fileattrib(b);
same = found_a && found_b && strcmp(a.Name, b.Name);
end

function root = velquin_source_root(here)
% A clone keeps this file in toolbox/, the Octave package in src/toolbox/,
% one folder below the sources.
root = fileparts(here);
if ~exist(fullfile(root, 'gateway', 'matrix_function_gateway.h'), 'file')
  error('build_velquin:noSources', 'Cannot find the gateway sources in %s.', root);
end
end

function api = velquin_matlab_api()
% The gateway reads the real parts of a complex input through mxGetPr,
% which the separate-complex API gives; -R2017b names it from R2017b
% (MATLAB 9.3) on, -largeArrayDims before.
v = sscanf(version, '%d.%d');
if v(1) * 100 + v(2) >= 903
  api = '-R2017b';
else
  api = '-largeArrayDims';
end
end

function flags = velquin_matlab_flags(root)
% The flags of cmake/compiler_flags.txt for the selected compiler, which
% mex appends to its own.
cc = mex.getCompilerConfigurations('C++', 'Selected');
if isempty(cc)
  error('build_velquin:noCompiler', ...
        'No C++ compiler is selected for mex. Run "mex -setup C++" first.');
end
switch cc(1).Manufacturer
  case 'Microsoft'
    compilers = 'msvc';
    variable = 'COMPFLAGS';
  case 'Intel'
    error('build_velquin:compiler', ...
          ['%s defaults to fast floating point, which changes velquin''s ' ...
           'results. Choose MSVC, MinGW-w64, clang or gcc with ' ...
           '"mex -setup C++".'], cc(1).Name);
  otherwise
    compilers = 'gnu';  % gcc, MinGW-w64 and clang
    variable = 'CXXFLAGS';
end
rows = velquin_table_rows(fullfile(root, 'cmake', 'compiler_flags.txt'));
rows = rows(cellfun(@(r) strcmp(r{1}, compilers), rows));
words = cellfun(@(r) r{2}, rows, 'UniformOutput', false);
flags = {sprintf('%s=$%s %s', variable, variable, strjoin(words, ' '))};
end
