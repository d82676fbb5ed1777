-- String-heavy collection, as string_keys.wrn: 100,000 string keys in a
-- table, then sorted into key-value pairs.
local t = {}
for i = 1, 100000 do t["key" .. ((i * 7919) % 100003)] = i end
local l = {}
for k, v in pairs(t) do l[#l + 1] = {k, v} end
table.sort(l, function(a, b) return a[1] < b[1] end)
local n = 0
for _, p in ipairs(l) do n = n + p[2] % 7 end
print(#l .. " " .. l[1][1] .. " " .. l[#l][1] .. " " .. n)
