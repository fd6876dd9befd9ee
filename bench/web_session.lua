-- wrk: one session per connection. Run with as many threads as connections (-tN -cN): wrk's
-- script state is per thread, so each connection keeps the "Set-Cookie" of its first answer
-- (QzSID or PHPSESSID) and sends it with every later request.
local cookie = nil

request = function()
  if cookie then
    return wrk.format("GET", nil, { ["Cookie"] = cookie })
  end
  return wrk.format("GET")
end

response = function(status, headers, body)
  if not cookie then
    local set = headers["Set-Cookie"] or headers["set-cookie"]
    if set then
      cookie = set:match("^([^;]+)")
    end
  end
end
