-- A table word count, as wordcount.wrn, then the table sorted into pairs.
local counts = {}
local size = 0
for i = 1, 500000 do
  local k = "w" .. (i * 7 % 1000)
  local c = counts[k]
  if c == nil then size = size + 1; c = 0 end
  counts[k] = c + 1
end
local pairs_ = {}
for k, v in pairs(counts) do pairs_[#pairs_ + 1] = {k, v} end
table.sort(pairs_, function(a, b) return a[1] < b[1] end)
local total = 0
for _, p in ipairs(pairs_) do total = total + p[2] end
print(size .. " " .. total)
