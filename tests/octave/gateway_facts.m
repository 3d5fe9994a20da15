function facts = gateway_facts(file)
% facts = gateway_facts(FILE): what print_gateway_facts wrote for one
% function (the build writes it to gateway_facts/NAME.txt in its folder):
% facts.symmetryTolerance, the kernel's, as a double; facts.narginId and
% facts.nargoutId, the identifiers of the two call errors; facts.messages,
% the gateway's messages in the order it checks, and facts.(key) for each,
% by the gateway's name of it (inputCount, outputCount, ..., notSymmetric).
lines = strsplit(strtrim(fileread(file)), "\n");
facts.messages = {};
for k = 1:numel(lines)
  [key, rest] = strtok(lines{k});
  value = rest(2:end);
  if strcmp(key, 'symmetryTolerance')
    facts.symmetryTolerance = hex2num(value);
  elseif any(strcmp(key, {'narginId', 'nargoutId'}))
    facts.(key) = value;
  else
    facts.messages{end + 1} = value;
    facts.(key) = value;
  end
end
assert(isfield(facts, 'symmetryTolerance') && isfield(facts, 'narginId') && ...
       isfield(facts, 'nargoutId') && numel(facts.messages) > 0, ...
       '%s holds no gateway facts', file);
end
