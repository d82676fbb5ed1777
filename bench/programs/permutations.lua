-- Permutations by generators (coroutines), as permutations.wrn.
local function perms(L, k)
  if k > #L then coroutine.yield(L) return end
  for i = k, #L do
    L[k], L[i] = L[i], L[k]
    for p in coroutine.wrap(function() perms(L, k + 1) end) do coroutine.yield(p) end
    L[k], L[i] = L[i], L[k]
  end
end

local L = {1, 2, 3, 4, 5, 6, 7, 8, 9}
local count, total = 0, 0
for p in coroutine.wrap(function() perms(L, 1) end) do
  count = count + 1
  total = total + p[1] * p[9] - p[5]
end
print(count .. " " .. total)
