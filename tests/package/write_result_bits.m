function write_result_bits(file)
% Writes the bits of velquin on a fixed stack that reaches every branch of
% the formula, so that two modules built apart can be compared with cmp.
k = (1:997)';
a = exp(3 * sin(k));
d = exp(3 * cos(1.7 * k));
b = sqrt(a .* d) .* sin(2.3 * k);              % positive definite
special = [2 0 0 2; 2 1 1 2; 1 0 0 4; 3 1 1 2; 0 0 0 0; 1 2 2 1; ...
           1 0 0 0; 0 0 0 1; 1 NaN 1 1; 1 1 NaN 1; Inf 0 0 1; ...
           1e300 1e-300 1e-300 1e-300; 5e-324 0 0 5e-324; 4 -3 -3 4];
X = reshape([[a b b d]; special]', 2, 2, []);
Y = velquin(X);
fid = fopen(file, 'w');
fwrite(fid, typecast(Y(:), 'uint64'), 'uint64');
fclose(fid);
end
