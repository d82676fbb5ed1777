-- String scanning, as scanning.wrn: words picked out of generated lines
-- (letters only, %a in the C locale), counted by length.
local parts = {}
for i = 1, 12 do parts[#parts + 1] = "word" .. i .. ", and then some more " end
local line = table.concat(parts)
local lengths = {}
for i = 1, 30 do lengths[i] = 0 end
local n = 0
for _ = 1, 10000 do
  for w in string.gmatch(line, "%a+") do
    lengths[#w] = lengths[#w] + 1
    n = n + 1
  end
end
print(n .. " words, " .. lengths[4] .. " of four letters")
