-- List subscripts and record fields, as subscripts.wrn.
local function insertion_sort(L)
  for i = 2, #L do
    local v = L[i]
    local j = i - 1
    while j > 0 and L[j] > v do
      L[j + 1] = L[j]
      j = j - 1
    end
    L[j + 1] = v
  end
  return L
end

local L = {}
local seed = 12345
for i = 1, 2000 do
  seed = (seed * 1103 + 12345) % 65536
  L[i] = seed
end
insertion_sort(L)
print(L[1] .. " " .. L[1000] .. " " .. L[2000])
local R = {}
for i = 1, 1000 do R[i] = {key = i, count = 0} end
local total = 0
for _ = 1, 200 do
  for i = 1, #R do
    local r = R[i]
    r.count = r.count + r.key % 7
    total = total + r.count
  end
end
print(total)
