function write_help_header(help_file, header_file)
%WRITE_HELP_HEADER Write a help file's text as the native Octave entry's help.
%   WRITE_HELP_HEADER(HELP_FILE, HEADER_FILE) writes the C++ header that
%   octave_entry.cpp includes as function_help.h: the text that "help"
%   shows for HELP_FILE (toolbox/velquin.m, toolbox/velquinexp.m, ...), as
%   Octave itself reads it, as velquin::helpText, a raw string literal. So
%   an oct-file's help is its help file's, which stays the one source of it.

% Copyright (c) The velquin developers. MIT License.

[~, name] = fileparts(help_file);
% get_help_text finds a file by a relative name only in the current folder.
[text, format] = get_help_text(make_absolute_filename(help_file));
if ~strcmp(format, 'plain text') || isempty(text)
  error('write_help_header:noHelp', 'No plain text help in %s.', help_file);
end
delimiter = 'velquin_help';
if any(strfind(text, [')' delimiter '"']))
  error('write_help_header:delimiter', 'The help of %s holds )%s".', help_file, delimiter);
end
out = fopen(header_file, 'w');
if out < 0
  error('write_help_header:write', 'Cannot write %s.', header_file);
end
fprintf(out, '// Written by write_help_header.m from %s.m: its help text.\n', name);
fprintf(out, 'namespace velquin {\nconstexpr char helpText[] = R"%s(%s)%s";\n}\n', ...
        delimiter, text, delimiter);
fclose(out);
end
