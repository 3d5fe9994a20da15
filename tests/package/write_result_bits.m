function write_result_bits(file)
% Writes the bits of velquin and of velquinexp on fixed stacks that reach
% every branch of their formulas, so that two builds of the modules made
% apart can be compared with cmp.
k = (1:997)';
a = exp(3 * sin(k));
d = exp(3 * cos(1.7 * k));
b = sqrt(a .* d) .* sin(2.3 * k);              % positive definite
special = [2 0 0 2; 2 1 1 2; 1 0 0 4; 3 1 1 2; 0 0 0 0; 1 2 2 1; ...
           1 0 0 0; 0 0 0 1; 1 NaN 1 1; 1 1 NaN 1; Inf 0 0 1; ...
           1e300 1e-300 1e-300 1e-300; 5e-324 0 0 5e-324; 4 -3 -3 4];
X = reshape([[a b b d]; special]', 2, 2, []);
Y = velquin(X);
% Eigenvalues across the exponential's range and past both of its ends.
l = 800 * sin(k .* [1 1.3]);
beyond = [1000 0 0 0; -1000 0 0 2; 1000 1e-300 1e-300 0; 1e300 1 1 -1e300; 0 0 0 0];
E = reshape([[l(:, 1) sin(k) sin(k) l(:, 2)]; beyond; special]', 2, 2, []);
Z = velquinexp(E);
fid = fopen(file, 'w');
fwrite(fid, typecast([Y(:); Z(:)], 'uint64'), 'uint64');
fclose(fid);
end
