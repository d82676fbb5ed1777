-- List push and get, as lists.wrn.
local l = {}
for i = 1, 1000000 do l[#l + 1] = i % 100 end
local total = 0
for i = 1, #l do total = total + l[i] end
for _, v in ipairs(l) do total = total - v end
print(#l .. " " .. total)
