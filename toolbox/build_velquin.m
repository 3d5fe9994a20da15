function [modules, args, kernel_args] = build_velquin(outdir, varargin)
%BUILD_VELQUIN Compile the velquin and velquinexp modules from source.
%   BUILD_VELQUIN compiles velquin and velquinexp from their C++ sources
%   with the running session's own compiler driver -- the mex command in
%   MATLAB, mkoctfile in GNU Octave -- and writes the modules into the
%   folder of this file, beside the help files velquin.m and velquinexp.m:
%   in MATLAB the MEX modules velquin.<mexext> and velquinexp.<mexext>, in
%   Octave its native modules velquin.oct and velquinexp.oct, which run
%   faster there than MEX modules (Octave's MEX interface copies the input
%   and the result once more each). With that folder on the path, both run
%   at once, in the same session.
%
%   BUILD_VELQUIN(OUTDIR) writes the modules into OUTDIR instead, with a
%   copy of each help file beside them; add OUTDIR to the path to use them.
%   BUILD_VELQUIN(OUTDIR, OPT1, OPT2, ...) passes further options to mex
%   or mkoctfile, for example '-v' to show every compiler command, or, in
%   Octave, '-g' for debug information.
%   [MODULES, ARGS, KERNEL_ARGS] = BUILD_VELQUIN(...) returns the modules'
%   paths, for each the arguments handed to mex or mkoctfile to build it,
%   and those that compiled the kernel's sources (with the sources), as
%   cell arrays.
%
%   The sources are every kernel/src/*.cpp, compiled once into a temporary
%   folder and linked into both modules, and one gateway each, found beside
%   this file or one folder up: in MATLAB gateway/velquin.cpp and
%   gateway/velquinexp.cpp (over gateway/matrix_function_gateway.h, against
%   the host's own mex.h), in Octave gateway/velquin_octave.cpp and
%   gateway/velquinexp_octave.cpp (over gateway/octave_function_gateway.h,
%   against Octave's own headers, with each help file's text, which
%   gateway/write_help_header.m writes for help to show).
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

kernel_sources = dir(fullfile(root, 'kernel', 'src', '*.cpp'));
kernel = fullfile(root, 'kernel', 'src', sort({kernel_sources.name}));
includes = {['-I' fullfile(root, 'kernel', 'include')], ...
            ['-I' fullfile(root, 'kernel', 'src')]};

if ~exist(outdir, 'dir')
  mkdir(outdir);
end
% The kernel's objects, in a folder of their own that goes when this ends.
objects_dir = tempname();
mkdir(objects_dir);
cleanup = onCleanup(@() velquin_remove_folder(objects_dir));
octave = exist('OCTAVE_VERSION', 'builtin');
if octave
  % Octave's mkoctfile drives a GCC or Clang, by default with -g: -g0 leaves
  % out the debug information, nine tenths of each module. The package's
  % src/Makefile reads this list.
  flags = {'-std=c++17', '-ffp-contract=off', '-fno-fast-math', '-fno-math-errno', '-g0'};
  compile = [flags, includes, varargin, {'-c'}];
  [~, stems] = cellfun(@fileparts, kernel, 'UniformOutput', false);
  objects = fullfile(objects_dir, strcat(stems, '.o'));
  for j = 1:numel(kernel)
    mkoctfile(compile{:}, '-o', objects{j}, kernel{j});
  end
else
  flags = {velquin_matlab_api(), velquin_matlab_flags()};
  compile = [flags, includes, varargin, {'-c', '-outdir', objects_dir}];
  mex(compile{:}, kernel{:});
  found = dir(fullfile(objects_dir, '*.o*'));  % .o, or .obj on Windows
  objects = fullfile(objects_dir, {found.name});
end
kernel_args = [compile, kernel];

functions = {'velquin', 'velquinexp'};
modules = cell(1, numel(functions));
args = cell(1, numel(functions));
for k = 1:numel(functions)
  name = functions{k};
  % A module already loaded would go on running instead of the new one,
  % and on Windows its file could not be overwritten.
  clear(name);
  if octave
    gateway = fullfile(root, 'gateway', [name '_octave.cpp']);
    help_file = fullfile(here, [name '.m']);
    saved_path = addpath(fullfile(root, 'gateway'));
    write_help_header(help_file, fullfile(objects_dir, [name '_help.h']));
    path(saved_path);
    modules{k} = fullfile(outdir, [name '.oct']);
    args{k} = [flags, includes, {['-I' objects_dir]}, varargin, ...
               {'-o', modules{k}, gateway}, objects];
    mkoctfile(args{k}{:});
  else
    gateway = fullfile(root, 'gateway', [name '.cpp']);
    modules{k} = fullfile(outdir, [name '.' mexext]);
    args{k} = [flags, includes, varargin, {'-outdir', outdir, '-output', name, gateway}, ...
               objects];
    mex(args{k}{:});
  end
  % help NAME reads the help file beside the module.
  if ~velquin_same_folder(outdir, here)
    copyfile(fullfile(here, [name '.m']), outdir);
  end
end

% The session looks for files anew, so the modules shadow the help files
% that it may have found before they were built.
rehash();
if nargout == 0
  clear('modules');  % a plain build_velquin prints nothing
end
end

function velquin_remove_folder(folder)
% The folder and the files in it, without asking (Octave asks before a
% recursive rmdir).
delete(fullfile(folder, '*'));
rmdir(folder);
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
% A clone keeps this file in toolbox/, the Octave package in src/ beside
% the sources.
candidates = {here, fileparts(here)};
for k = 1:numel(candidates)
  gateway = fullfile(candidates{k}, 'gateway', 'matrix_function_gateway.h');
  if exist(gateway, 'file')
    root = candidates{k};
    return;
  end
end
error('build_velquin:noSources', ...
      'Cannot find the gateway sources beside %s or one folder up.', here);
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

function flags = velquin_matlab_flags()
% mex keeps its own flags for the selected compiler; these are appended.
cc = mex.getCompilerConfigurations('C++', 'Selected');
if isempty(cc)
  error('build_velquin:noCompiler', ...
        'No C++ compiler is selected for mex. Run "mex -setup C++" first.');
end
switch cc(1).Manufacturer
  case 'Microsoft'
    % MSVC neither contracts nor reassociates under /fp:precise.
    flags = 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise';
  case 'Intel'
    error('build_velquin:compiler', ...
          ['%s defaults to fast floating point, which changes velquin''s ' ...
           'results. Choose MSVC, MinGW-w64, clang or gcc with ' ...
           '"mex -setup C++".'], cc(1).Name);
  otherwise
    % gcc, MinGW-w64 and clang.
    flags = ['CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off ' ...
             '-fno-fast-math -fno-math-errno'];
end
end
