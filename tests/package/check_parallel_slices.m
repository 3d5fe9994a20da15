function check_parallel_slices()
% The README's Octave recipe for large stacks: slices of a 2x2xNxM stack
% handed to parcellfun's workers give the same bits as one whole call.
pkg load parallel
rand('seed', 7);
n = [2 2 1200 5];
A = rand(n) - 0.25;                 % some blocks get negative eigenvalues
X = A + permute(A, [2 1 3 4]);      % symmetric
X(1, 1, 17, 2) = NaN;
X(:, :, 5, 5) = 0;
whole = velquin(X);

% The recipe: blocks in storage order, slices along the third dimension.
slices = 7;
T = numel(X) / 4;
edges = round(linspace(0, T, slices + 1));
pieces = mat2cell(reshape(X, 2, 2, T), 2, 2, diff(edges));
% parcellfun takes an anonymous function: a bare handle to a MEX function
% crashes Octave 7 at exit once the workers have used it.
[parts, pids] = parcellfun(3, @(x) deal(velquin(x), getpid()), pieces, ...
                           'UniformOutput', false, 'VerboseLevel', 0);
Y = reshape(cat(3, parts{:}), size(X));

assert(all(cellfun(@(p) p ~= getpid(), pids)), 'a slice ran in this process');
assert(size(Y), size(whole));
assert(isequal(typecast(Y(:), 'uint64'), typecast(whole(:), 'uint64')));
end
