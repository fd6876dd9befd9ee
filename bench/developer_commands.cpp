// The developer and structure commands beside Python 3 on the same work, each less its
// language's start-up: 100,000 formulas of 60 characters normalised by formula_text_parse
// against ast.unparse(ast.parse(s)), and 1,000,000 field facts (field_name_get and
// field_properties_get) of a structure of 50 tables against a dict made from its structure.xml.

#include "LanguageWork.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace qzbench;

// Times developer and structure commands by running whole programs. The formula benchmark hands a
// method text and a Python script to RunWork. The field benchmark writes a small project with
// generated XML, builds it with a separate tool, then times a method and a Python script that look
// up the same 400 fields. In each pass it takes off the time of a nearly empty program, which
// leaves start-up out, and its counters keep the best pass of each side.
void BM_FormulaTextParse(benchmark::State& ioState)
{
	Work work{ "formula_text_parse",
		"$f:=\"text_length(\\\"abc\\\")+(12*3-4)/2+text_length(\\\"defghij\\\")*7-100\"\n$n:=0\n"
		"For ($i;1;100000)\n  $t:=formula_text_parse($f)\n  $n:=$n+1\nEnd for\n",
		"",
		"import ast\n"
		"f = \"len('abc')+(12*3-4)/2+len('defghij')*7-100+len('xy')*2\"\n"
		"n = 0\n"
		"for i in range(100000):\n"
		"    t = ast.unparse(ast.parse(f))\n"
		"    n += 1\n"
		"print('$n=' + str(n))\n",
		"", true };
	RunWork(ioState, work);
}

constexpr int kTables = 50;
// Must not exceed the eight entries of kKinds, which FiftyTables indexes by field number less one.
// The method text and the Python script spell out 50 and 8 themselves and have to follow any
// change here.
constexpr int kFieldsPerTable = 8;

std::string ToolPath(const char* inTool)
{
	return (std::filesystem::path(QzlangPath()).parent_path() / inTool).string();
}

std::string FiftyTables()
{
	static const char* const kKinds[] = { "long", "alpha", "real", "text", "boolean", "date", "time", "blob" };
	std::string xml = "<base name=\"Facts\">\n";
	for (int t = 1; t <= kTables; ++t) {
		xml += "<table name=\"T" + std::to_string(t) + "\" id=\"" + std::to_string(t) + "\">\n";
		for (int f = 1; f <= kFieldsPerTable; ++f)
			xml += "<field name=\"F" + std::to_string(f) + "\" id=\"" + std::to_string(f) + "\" kind=\"" + kKinds[f - 1] + "\"" + (f == 2 ? " limiting_length=\"40\"" : "") + "/>\n";
		xml += "</table>\n";
	}
	return xml + "</base>\n";
}

void BM_FieldFacts(benchmark::State& ioState)
{
	namespace fs = std::filesystem;
	const fs::path folder = fs::temp_directory_path() / "qz_bench_field_facts";
	// Starting from an empty folder keeps the output of a former run from being taken for this
	// build.
	fs::remove_all(folder);
	fs::create_directories(folder / "src" / "methods");
	std::ofstream(folder / "src" / "structure.xml") << FiftyTables();
	// $i walks the tables first: 0 gives table 1 field 1, 49 gives table 50 field 1, and 50 gives
	// table 1 field 2. The 400 pairs repeat 1,250 times over the run.
	std::ofstream(folder / "src" / "methods" / "Facts.qzm")
		<< "$n:=0\nFor ($i;0;499999)\n  $t:=($i%50)+1\n  $f:=(($i\\50)%8)+1\n  $name:=field_name_get($t;$f)\n"
		   "  field_properties_get($t;$f;$type;$length)\n  $n:=$n+2\nEnd for\n";
	std::ofstream(folder / "src" / "methods" / "Empty.qzm") << "$n:=0\n";
	const std::string built = ToolPath("qzapp") + " build '" + (folder / "src").string() + "' '" + (folder / "out").string() + "'";
	if (TimeCommand(built) < 0) {
		ioState.SkipWithError("cannot build the structure");
		return;
	}
	const std::string structure = (folder / "out" / "Facts.qzbase" / "Facts.QzB").string();
	const std::string run = "'" + QzlangPath() + "' run --structure '" + structure + "' ";
	const std::string python = Python() + " '"
		+ WorkFile("field_facts.py",
			"import xml.etree.ElementTree as ET, sys\n"
			"root = ET.parse(sys.argv[1]).getroot()\n"
			"kinds = {'long': 9, 'alpha': 0, 'real': 1, 'text': 2, 'boolean': 6, 'date': 4, 'time': 11, 'blob': 30}\n"
			"facts = {}\n"
			"for t in root.iter('table'):\n"
			"    for f in t.iter('field'):\n"
			"        facts[(int(t.get('id')), int(f.get('id')))] = (f.get('name'), kinds[f.get('kind')], int(f.get('limiting_length', '0')))\n"
			"n = 0\n"
			"for i in range(500000):\n"
			"    key = (i % 50 + 1, (i // 50) % 8 + 1)\n"
			"    name = facts[key][0]\n"
			"    kind, length = facts[key][1], facts[key][2]\n"
			"    n += 2\n"
			"print('$n=' + str(n))\n")
			  .string()
		+ "' '" + (folder / "src" / "structure.xml").string() + "'";
	// Importing the XML module here takes its loading time off the Python side too.
	const std::string pythonEmpty = Python() + " -c 'import xml.etree.ElementTree'";
	double least[2] = { 1e9, 1e9 };
	for (auto _ : ioState) {
		// A negative time means failure. Without the clamp, two results of -1 would cancel out to
		// 0 and pass for a time; with it the difference stays negative and is caught below.
		const double qz = TimeCommand(run + "Facts") - std::max(0.0, TimeCommand(run + "Empty"));
		const double py = TimeCommand(python) - std::max(0.0, TimeCommand(pythonEmpty));
		if (qz < 0 || py < 0) {
			ioState.SkipWithError("a program did not run");
			return;
		}
		least[0] = std::min(least[0], qz);
		least[1] = std::min(least[1], py);
		ioState.SetIterationTime(std::max(qz, 1e-6));
	}
	ioState.counters["qz_s"] = least[0];
	ioState.counters["python3_s"] = least[1];
	ioState.counters["qz/python3"] = least[1] > 0 ? least[0] / least[1] : 0;
}

} // namespace

BENCHMARK(BM_FormulaTextParse)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldFacts)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
