-- String building, as strings.wrn. Lua copies s on every s = s .. x, so the
-- appends go into a buffer table joined by table.concat (the Lua idiom).
local buf = {}
for i = 1, 500000 do buf[i] = i % 10 end
local s = table.concat(buf)
local n = 0
for i = 1, 500000 do
  local t = "item" .. i .. ","
  n = n + #t
end
print(#s .. " " .. n)
