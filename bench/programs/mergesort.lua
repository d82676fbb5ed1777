-- A hand-written merge sort on lists, as mergesort.wrn.
local function msort(a, tmp, lo, hi)
  if lo >= hi then return end
  local mid = (lo + hi) // 2
  msort(a, tmp, lo, mid)
  msort(a, tmp, mid + 1, hi)
  local i, j, k = lo, mid + 1, lo
  while i <= mid and j <= hi do
    if a[i] <= a[j] then
      tmp[k] = a[i]
      i = i + 1
    else
      tmp[k] = a[j]
      j = j + 1
    end
    k = k + 1
  end
  while i <= mid do
    tmp[k] = a[i]
    i = i + 1
    k = k + 1
  end
  while j <= hi do
    tmp[k] = a[j]
    j = j + 1
    k = k + 1
  end
  for m = lo, hi do a[m] = tmp[m] end
end

local n = 100000
local a, tmp = {}, {}
for i = 1, n do a[i] = false; tmp[i] = false end
local seed = 42
for i = 1, n do
  seed = 16807 * (seed % 127773) - 2836 * (seed // 127773)
  if seed < 0 then seed = seed + 2147483647 end
  a[i] = seed % 1000000
end
msort(a, tmp, 1, n)
local total = 0
for i = 1000, n, 1000 do total = total + a[i] end
print(a[1] .. " " .. a[n] .. " " .. total)
