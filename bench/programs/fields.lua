-- Fields split off generated records with plain finds, as fields.wrn.
local lines = {}
for i = 1, 50 do lines[#lines + 1] = "key" .. i .. "=" .. (i * 37) .. " col" .. i .. ";" end
local keys, total = 0, 0
for _ = 1, 4000 do
  for _, line in ipairs(lines) do
    local eq = string.find(line, "=", 1, true)
    local k = string.sub(line, 1, eq - 1)
    local pos = eq + 1
    local sp = string.find(line, " ", pos, true)
    total = total + math.tointeger(tonumber(string.sub(line, pos, sp - 1)))
    if string.find(line, ";", sp, true) then keys = keys + #k end
  end
end
print(keys .. " " .. total)
