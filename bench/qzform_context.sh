#!/usr/bin/env bash
# qzform context of a generated 600-object form (one page, inputs on process variables)
# against jq reading the same description, both under hyperfine. Target: within 3x.
#   bench/qzform_context.sh [QZAPP [QZFORM]]     (defaults: build/tools/qzapp, build/tools/qzform)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QZAPP="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzapp}"
QZFORM="${2:-${BUILD_DIR:-$ROOT/build}/tools/qzform}"
RUNS="${RUNS:-10}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$WORK/src/Forms"
cat >"$WORK/src/structure.xml" <<'XML'
<base name="Bench">
  <table name="Items"><field name="Name" kind="alpha"/></table>
</base>
XML
python3 - "$WORK/src/Forms/Big.json" <<'PY'
import json, sys
objects = {f"v{i}": {"type": "input", "dataSource": f"v{i}", "left": 10 + (i % 20) * 40, "top": 10 + (i // 20) * 24, "width": 36, "height": 20} for i in range(600)}
json.dump({"windowTitle": "Big", "pages": [{"objects": {}}, {"objects": objects}]}, open(sys.argv[1], "w"))
PY
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
APP="$WORK/out/Bench.qzbase/Bench.QzB"
"$QZFORM" context --app "$APP" Forms/Big.json >/dev/null
hyperfine --runs "$RUNS" --warmup 2 --export-json "$WORK/times.json" \
  -n "jq -c . FORM.json" "jq -c . $WORK/out/Bench.qzbase/Forms/Big.json > /dev/null" \
  -n "qzform context (600 objects)" "$QZFORM context --app $APP Forms/Big.json > /dev/null" >/dev/null
python3 - "$WORK/times.json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
jq, qz = results["jq -c . FORM.json"], results["qzform context (600 objects)"]
print(f"{'jq -c . FORM.json':<48} {jq:10.1f} ms")
print(f"{'qzform context (600 objects)':<48} {qz:10.1f} ms   {qz / jq:.1f}x (target 3x)")
PY
