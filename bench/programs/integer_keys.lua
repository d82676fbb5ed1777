-- Integer-key tables, as integer_keys.wrn.
local t, n, size = {}, 0, 0
for i = 0, 199999 do
  local k = (i % 1000) * 200 + i // 1000
  if t[k] == nil then size = size + 1 end
  t[k] = i
end
for i = 0, 199999 do if t[i] ~= nil then n = n + 1 end end
for k = 0, 199999, 2 do
  if t[k] ~= nil then size = size - 1 end
  t[k] = nil
end
for i = 0, 199999 do if t[i] ~= nil then n = n + 1 end end
print(size .. " " .. n)
