function module_dir = install_package(tarball, prefix, version)
% pkg install of the release tarball into `prefix` alone: the package
% lists and both install folders point there, so no real package of this
% user or machine is read or touched. Returns the folder of the module.
mkdir(prefix);
pkg('prefix', fullfile(prefix, 'share'), fullfile(prefix, 'arch'));
pkg('local_list', fullfile(prefix, 'octave_packages'));
pkg('global_list', fullfile(prefix, 'global_octave_packages'));
pkg('install', '-local', tarball);
pkg('load', 'velquin');
info = pkg('describe', 'velquin');
assert(info{1}.version, version);
module_dir = fileparts(which('velquin'));
assert(strncmp(module_dir, fullfile(prefix, 'arch', ['velquin-' version]), ...
               numel(fullfile(prefix, 'arch'))), ...
       'velquin runs from %s, outside the test prefix', module_dir);
end
