% Which kernel path a module takes in GNU Octave for each size of stack,
% from the compiler runtime's record of the CPU's features inside it:
% kernel_path_probe (gateway/octave_kernel_path_probe.cpp) in PROBE_DIR.
% Usage: octave-cli kernel_path_taken.m MODULE_DIR FUNCTION KIND PROBE_DIR [WIDEST]
%   KIND    mex or oct: the module in MODULE_DIR that must run
%   WIDEST  the path the largest stack must take (an emulated CPU model's)
1;
args = argv();
[module_dir, name, kind, probe_dir] = args{1:4};
widest = '';
if numel(args) >= 5
  widest = args{5};
end
addpath(module_dir);
addpath(probe_dir);
module = canonicalize_file_name(fullfile(module_dir, [name '.' kind]));
assert(canonicalize_file_name(which(name)), module);
exit(~kernel_path_probe(name, module, widest));
