-- The Lua counterpart of integer_keys.wrn: the same keys, lookups, deletes
-- and output, so that run.sh can set the two side by side.
local t, count = {}, 0
for i = 0, 199999 do
  local k = (i % 1000) * 200 + i // 1000
  if t[k] == nil then count = count + 1 end
  t[k] = i
end
local n = 0
for i = 0, 199999 do if t[i] ~= nil then n = n + 1 end end
for k = 0, 199999, 2 do
  if t[k] ~= nil then count = count - 1 end
  t[k] = nil
end
for i = 0, 199999 do if t[i] ~= nil then n = n + 1 end end
print(count .. " " .. n)
