# Sourced by the XML benchmarks: a generated document and a timer.

# make_items_document PATH MB [scrambled]: a list of <item id kind><name/><price/></item> lines
# of about MB megabytes; "scrambled" gives the names in no order (for sorting).
make_items_document() {
  python3 - "$1" "$2" "${3:-}" <<'PY'
import sys
path, mb, scrambled = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "scrambled"
with open(path, "w") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<list>\n')
    size, i = 0, 0
    while size < mb * 1024 * 1024:
        name = f"Item {(i * 7919) % 100003}" if scrambled else f"Item number {i}"
        line = f'  <item id="i{i}" kind="k{i % 7}"><name>{name}</name><price>{i % 1000}.{i % 100:02d}</price></item>\n'
        out.write(line)
        size += len(line)
        i += 1
    out.write('</list>\n')
PY
}

ms() { # command...: wall milliseconds of one run
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
