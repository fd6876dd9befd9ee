// The spreadsheet document converter on a 200,000-cell document (50,000 formula cells, written
// by tools/write_plexon_document.py) beside a Python 3 reader of the same layout (struct,
// the same dicts for the frame and the cells with their formulas in both syntaxes, then
// json.dumps). The target: the converter within 0.3 of Python's time.

#include "importexport/spreadsheet/PlexonConverter.h"
#include "platform/base/VJSONWriter.h"

#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The first call runs the writer script and every later call returns the same path, so the
// document is made once however many benchmarks ask for it. That first call includes the whole
// python3 run, so it belongs outside a timed span. The reference is to a static and stays valid
// until the program ends.
const std::filesystem::path& DocumentPath()
{
	static const std::filesystem::path sPath = [] {
		const std::filesystem::path path = std::filesystem::temp_directory_path() / "qz_bench_plexon.doc";
		// The two counts add up to the document's 200,000 cells. QZ_PLEXON_WRITER has to expand to
		// a string; the single quotes keep it and the path one shell argument each when they hold
		// spaces.
		const std::string command = std::string("python3 '") + QZ_PLEXON_WRITER + "' --cells 150000 --formulas 50000 '" + path.string() + "'";
		// A missing python3 or a writer that stops halfway gives a nonzero status. Whatever lies
		// under this name is then removed, a file of an earlier run included, so that no partial
		// or stale document gets measured. Removing a file that is not there does nothing.
		if (std::system(command.c_str()) != 0)
			std::filesystem::remove(path);
		// The path comes back even after a failure, with no file behind it. The callers find out
		// for themselves: BM_PlexonConvert by the size of what it read, the Python script by open
		// raising an exception.
		return path;
	}();
	return sPath;
}

// Reads the document once, then converts it and writes the result as JSON text in each iteration.
// The timed span matches the one the Python reader measures: from the bytes in memory to the
// finished JSON text, without reading the file.
void BM_PlexonConvert(benchmark::State& ioState)
{
	std::ifstream file(DocumentPath(), std::ios::binary);
	// The extra parentheses around the first iterator keep this a variable; without them the line
	// would declare a function named bytes. A file that did not open gives an empty vector, which
	// the size check below catches.
	const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// The Python reader takes four 4-byte numbers at the head of each cell record, so 200,000
	// cells need at least 200,000 * 16 = 3,200,000 bytes. A complete document is well over the
	// limit, while a missing one reads as 0 bytes and ends the benchmark before its loop.
	if (bytes.size() < 1000000) {
		ioState.SkipWithError("the document was not written");
		return;
	}
	size_t cells = 0;
	for (auto _ : ioState) {
		// The result and its text are declared after this point and destroyed at the end of the
		// iteration, after the time has been recorded. Building them therefore counts, freeing
		// them does not.
		const auto start = std::chrono::steady_clock::now();
		VRefPtr<VJSONObject> result(ConvertPlexonDocument(bytes.data(), bytes.size()), false);
		VString text;
		if (VJSONWriter().StringifyObject(result.Get(), text) != VE_OK)
			ioState.SkipWithError("no JSON");
		// With UseManualTime the library takes its figures from this call, in seconds, so each
		// iteration has to make it. Coming before the count below, it keeps that lookup out of the
		// measurement.
		ioState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		// A null array counts as 0 cells, so the counter shows up a conversion that was quick
		// because it yielded nothing.
		VJSONArray* array = result->GetProperty(VString("cells")).GetArray();
		cells = array ? array->GetCount() : 0;
	}
	ioState.counters["cells"] = double(cells);
}

// The script reads big-endian when the first four bytes are POWR, otherwise little-endian. Its
// first pass takes the records in file order, writes the formulas' old syntax from their token
// units and keeps the blocks. The second goes over the cells sorted by column and row, rebuilds
// each kept formula's tree on a stack and emits the new syntax, with parentheses where precedence
// needs them. Of several cells at one position, only the first gets the new syntax. The clock
// starts once the file is in memory and stops after json.dumps; the script prints the elapsed
// seconds.
const char kPythonReader[] = R"PY(
import json, struct, sys, time

NAMES = ["If", "And", "Or", "True", "False", "Not", "Empty", "String", "SubString", "Length", "CurrentDate", "AddToDate",
         "CurrentTime", "Min", "Max", "Average", "Sum", "Count", "Variance", "StdDeviation", "Random", "Abs", "Rounding",
         "SquareRoot", "Log", "Exp", "Pi", "Sin", "Cos", "Tan", "ArcSin", "ArcCos", "ArcTan", "Area", "Type", "Find",
         "FindCell", "Column", "Row", "Cell", "Range", "EvalQz", "CVSimple", "CVCompound", "FVSimple", "FVCompound",
         "PeriodNumber1", "PeriodNumber2", "Rate1", "Rate2", "MonthlyValue"]
NEW = {0: "IF", 1: "AND", 2: "OR", 5: "NOT", 8: "MID", 9: "LEN", 13: "MIN", 14: "MAX", 15: "AVERAGE", 16: "SUM",
       21: "ABS", 22: "ROUND", 23: "SQRT"}
OPS = {514: "=", 515: "#", 516: ">", 517: "<", 518: ">=", 519: "<=", 520: "+", 521: "-", 523: "^", 524: "*", 525: "/",
       528: "&", 1: "=", 256: ";", 257: "(", 258: ")"}
LEVEL = {520: 4, 521: 4, 522: 4, 523: 6, 524: 5, 525: 5}


def letters(n):
    out = ""
    while n > 0:
        n, r = divmod(n - 1, 26)
        out = chr(65 + r) + out
    return out


def main(path):
    data = open(path, "rb").read()
    start = time.perf_counter()
    e = ">" if data[:4] == b"POWR" else "<"
    L, W, D = struct.Struct(e + "i"), struct.Struct(e + "h"), struct.Struct(e + "d")
    UW = struct.Struct(e + "H")
    pos = 4

    def long():
        nonlocal pos
        v = L.unpack_from(data, pos)[0]
        pos += 4
        return v

    def word():
        nonlocal pos
        v = W.unpack_from(data, pos)[0]
        pos += 2
        return v

    def byte():
        nonlocal pos
        pos += 1
        return data[pos - 1]

    def text():
        nonlocal pos
        n = long()
        if n < 0:
            return None
        if n == 0:
            return ""
        enc = long()
        s = data[pos:pos + n].decode("mac_roman") if enc != 2 else data[pos:pos + 2 * n].decode("utf-16-be" if e == ">" else "utf-16-le")
        pos += (n + 1) * (2 if enc == 2 else 1)
        return s

    def date():
        return "%04d-%02d-%02d" % (word(), word(), word())

    def value(obj, key):
        kind = long()
        if kind == 5:
            obj[key] = D.unpack_from(data, pos)[0]
            skip(8)
            obj["valueType"] = "real"
        elif kind == 3:
            obj[key] = long()
            obj["valueType"] = "long"
        elif kind == 8:
            long()
            t = text()
            if t is not None:
                obj[key] = t
            obj["valueType"] = "string"
        elif kind == 6:
            obj[key] = float(struct.unpack("f", struct.pack("f", long() / 86400))[0])
            obj["valueType"] = "hour"
        elif kind == 7:
            obj[key] = date()
            obj["valueType"] = "date"
        else:
            obj[key] = None
            obj["valueType"] = "empty"

    def skip(n):
        nonlocal pos
        pos += n

    result = {"version": long()}
    version = result["version"]
    word()
    for k in ("title", "subject", "author", "company", "note"):
        t = text()
        if t is not None:
            result[k] = t
    result["creationDate"] = date()
    result["creationTime"] = long()
    result["modificationDate"] = date()
    result["modificationTime"] = long()
    result["columnCount"] = columns_count = long()
    result["rowCount"] = rows_count = long()
    result["columnHeaderHeight"] = word()
    result["rowHeaderWidth"] = word()
    result["columnWidth"] = long()
    result["rowHeight"] = long()
    result["noExternalCall"] = long() != 0
    for key, size in (("columns", "width"), ("rows", "height")):
        arr = []
        for _ in range(long()):
            i, w, v = long(), long(), byte()
            while len(arr) <= i:
                arr.append(None)
            arr[i] = arr[i] or {}
            arr[i][size] = w
            arr[i]["visible"] = v != 0
        if version >= 2:
            for _ in range(long()):
                i, t = long(), text()
                while len(arr) <= i:
                    arr.append(None)
                arr[i] = arr[i] or {}
                if t is not None:
                    arr[i]["title"] = t
        result[key] = arr
    if long() == 0x44594E52:
        word()
        linked = {"firstRow": long(), "rowCount": long(), "masterTable": long(), "ranges": []}
        for _ in range(long()):
            kind = long()
            word()
            if kind == 0x44594E41:
                col = long()
                scope = word()
                linked["ranges"].append({"kind": "variable", "column": col, "variableName": ("$" if scope == 0 else "<>" if scope == 2 else "") + (text() or "")})
            elif kind == 0x44594E46:
                linked["ranges"].append({"kind": "field", "column": long(), "masterTable": word(), "table": word(), "field": word(), "index": word()})
            else:
                linked["ranges"].append({"kind": "method", "column": long(), "dataKind": long(), "method": text() or ""})
        result["linkedRanges"] = linked

    def reference(block, at, col, row):
        c, r = struct.unpack_from(e + "ii", block, at)
        ck, rk = block[at + 8], block[at + 9]
        cs = ("$" + letters(c)) if ck == 1 else letters(col + c)
        rs = ("$" + str(r)) if rk == 1 else str(row + r)
        return cs + rs

    cells, cmap = [], {}
    for _ in range(long()):
        p = pos
        length, col, row, kind = long(), long(), long(), long() & 0xFFFFFFFF
        obj = None
        if kind == 0x5656414C:
            word()
            obj = {"kind": "value"}
            value(obj, "value")
        elif kind == 0x464F524D:
            obj = {"kind": "formula"}
            v = word()
            long()
            if v > 2:
                long()
            has = long()
            if has or v > 1:
                value(obj, "value")
            if not (has and v < 2):
                size = long()
                block = data[pos:pos + size]
                skip(size)
                units = struct.unpack_from(e + "%dH" % (len(block) // 2), block, 0)
                t, r = units[0], units[1]
                # old syntax
                out, i = [], 0
                while i < t and units[2 + i] != 0:
                    code = units[2 + i]
                    i += 1
                    if code in OPS:
                        out.append(OPS[code])
                    elif 1280 <= code <= 1330:
                        out.append(NAMES[code - 1280])
                    elif code == 772:
                        out.append(repr(struct.unpack_from(e + "d", block, 4 + 2 * i)[0]).rstrip("0").rstrip("."))
                        i += 4
                    elif code == 1031:
                        out.append(reference(block, 4 + 2 * i, col, row))
                        i += 5
                    elif code == 1032:
                        out.append(reference(block, 4 + 2 * i, col, row) + ":" + reference(block, 4 + 2 * i + 10, col, row))
                        i += 10
                obj["formula"] = "".join(out)
                obj["tree"] = (block, units, t, r)
        elif kind == 0x454D5054:
            word()
            obj = {"kind": "empty"}
        if pos - p < length:
            pos = p + length
        if version > 3 and byte():
            s = pos
            m = long()
            pos = s + m
        if obj is not None and col <= columns_count and row <= rows_count:
            obj["column"], obj["row"] = col, row
            cells.append(obj)
            cmap.setdefault((col, row), obj)

    def emit(node, parent):
        code, text_, kids = node
        if 520 <= code <= 525:
            lv, plv = LEVEL[code], LEVEL.get(parent[0], 0) if parent else 0
            right = parent and parent[0] in (521, 525) and parent[2] and parent[2][0] is node
            wrap = len(kids) >= 2 and (lv < plv or (lv == plv and right))
            s = (emit(kids[1], node) + OPS[code] + emit(kids[0], node)) if len(kids) == 2 else OPS[code] + emit(kids[0], node)
            return "(" + s + ")" if wrap else s
        if 1280 <= code <= 1330:
            return NEW.get(code - 1280, "UNSUPPORTED") + "(" + ",".join(emit(k, node) for k in kids) + ")"
        return text_

    for (col, row), obj in sorted(cmap.items()):
        if "tree" not in obj:
            continue
        block, units, t, r = obj.pop("tree")
        base = 2 + t
        entries = [units[base + k] - 65536 if units[base + k] > 32767 else units[base + k] for k in range(r - 1)]
        stack, m = [], 0

        def leaf(off):
            code = units[2 + off]
            at = 4 + 2 * (off + 1)
            if code == 1031:
                return (code, reference(block, at, col, row), [])
            if code == 1032:
                return (code, reference(block, at, col, row) + ":" + reference(block, at + 10, col, row), [])
            if code == 772:
                return (code, repr(D.unpack_from(block, at)[0]).rstrip("0").rstrip("."), [])
            return (code, "", [])

        while m < len(entries):
            v = entries[m]
            if v < 0 and m + 1 < len(entries):
                node = leaf(entries[m + 1])
                for _ in range(-v - 1):
                    if stack:
                        node[2].append(stack.pop())
                m += 2
            else:
                node = leaf(v)
                m += 1
            stack.append(node)
        obj["formulaPro"] = "=" + emit(stack[-1], None)
    for obj in cells:
        obj.pop("tree", None)
    result["cells"] = cells
    text_out = json.dumps(result, ensure_ascii=False)
    print(time.perf_counter() - start)
    return len(text_out)


main(sys.argv[1])
)PY";

// Runs the script on the same document. Asking for DocumentPath here also creates the document
// when this benchmark is run alone through a filter, and does so before the script's own clock
// starts.
void BM_PlexonConvertPython(benchmark::State& ioState)
{
	const std::filesystem::path program = std::filesystem::temp_directory_path() / "qz_bench_plexon_reader.py";
	// The unnamed stream is destroyed at the end of this statement, which flushes and closes the
	// file. With a named stream, part of the script could still sit in the buffer when the command
	// below starts python3.
	std::ofstream(program, std::ios::binary) << kPythonReader;
	qzbench::RunTimedCommand(ioState, "python3 '" + program.string() + "' '" + DocumentPath().string() + "'", "python3");
}

} // namespace

// The fixed counts replace the library's own search for an iteration count. Times are reported per
// iteration, so five conversions here and three script runs below can still be compared.
BENCHMARK(BM_PlexonConvert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PlexonConvertPython)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
