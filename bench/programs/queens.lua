-- n-queens by generators (coroutines), as queens.wrn: place() yields every
-- way of completing the board and frees its squares on resumption.
local column, up, down
local n = 11

local function place(row)
  if row > n then coroutine.yield(true) return end
  for c = 1, n do
    if column[c] == up[row + c - 1] and up[row + c - 1] == down[row - c + n]
        and down[row - c + n] == 0 then
      local oc, ou, od = column[c], up[row + c - 1], down[row - c + n]
      column[c], up[row + c - 1], down[row - c + n] = 1, 1, 1
      for _ in coroutine.wrap(function() place(row + 1) end) do coroutine.yield(true) end
      column[c], up[row + c - 1], down[row - c + n] = oc, ou, od
    end
  end
end

local function list(k, v)
  local l = {}
  for i = 1, k do l[i] = v end
  return l
end

column, up, down = list(n, 0), list(2 * n - 1, 0), list(2 * n - 1, 0)
local count = 0
for _ in coroutine.wrap(function() place(1) end) do count = count + 1 end
print(count .. " solutions for " .. n .. " queens")
