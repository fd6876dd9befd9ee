// Collections and objects as methods use them, with object notation on (qzlang --dot run):
// the fixtures of tests/fixtures/collections (NAME.qz prints NAME.out; NAME.args names the
// other methods, "method NAME=FILE" a line), and tables of small methods, one row an edge
// case, whose output must hold the lines given. Errors are caught by an installed error
// method that keeps the number ("<>err").

#include "language/commands/MethodRun.h"
#include "support/MethodCases.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qztest::Quote;
using qztest::ReadFile;

// Made on the first call and kept for the whole run, so the reference may be held. The root folder
// comes in as the macro QZ_FIXTURES_DIR.
const std::filesystem::path& CollectionFixtures()
{
	static const std::filesystem::path sFolder = std::filesystem::path(QZ_FIXTURES_DIR) / "collections";
	return sFolder;
}

// Pastes its arguments into a shell command as they are, so callers quote paths and names
// themselves. Error output is merged into the text returned, where the line checks can see it; the
// exit status is not passed on, so a failed run shows only through its output.
std::string RunDot(const std::string& inArguments)
{
	return qztest::RunCommand(Quote(QZ_QZLANG_PATH) + " --dot run " + inArguments + " 2>&1").fOutput;
}

// Methods a row may call back, by name.
const std::vector<std::pair<std::string, std::string>> kCallbacks = {
	{ "Is big", "$1.result:=($1.value>15)" },
	{ "Stop third", "$1.result:=boolean_true\nIf ($1.value=3)\n$1.stop:=boolean_true\nEnd if" },
	{ "No result", "$x:=1" },
	{ "Shrink", "If ($1.value=1)\n$1.value:=0\nEnd if\n<>c.remove(1;10)\n$1.result:=boolean_true" },
	{ "Random order", "$1.result:=((math_random%2)=0)" },
	{ "Empty it", "<>c.clear()\n$1.result:=($1.value<$1.value2)" },
	{ "Less", "$1.result:=($1.value<$1.value2)" },
	{ "Fails", "$1.result:=$undefinedvariable.missing.deeper" },
	{ "Add up", "$1.accumulator:=$1.accumulator+$1.value" },
	{ "Twice", "$1.result:=$1.value*2" },
	{ "Above", "$1.result:=($1.value>$2)" },
	{ "Catch", "<>err:=Error" },
};

// Runs each method text, in one qzlang run --each, with the error method "Catch" installed
// and the callbacks above.
std::string RunMethods(const std::vector<std::string>& inTexts)
{
	// The callbacks are written as cb0.qz to cb11.qz and passed as name=file. The pair is quoted
	// as one argument because names such as "Is big" hold a space. The folder is a local, so it
	// lasts until RunDot has returned its output.
	qztest::TempFolder folder("qz-collections");
	std::string options;
	int n = 0;
	for (const auto& [name, text] : kCallbacks) {
		std::string file = folder.Path("cb" + std::to_string(n++) + ".qz");
		// The temporary stream closes at the end of the statement, so the callback is fully
		// written before qzlang starts.
		std::ofstream(file) << text << "\n";
		options += " --method " + Quote(name + "=" + file);
	}
	return RunDot("--each" + options + qztest::WriteMethodFiles(folder, inTexts));
}

using Case = qztest::MethodCase;

// Gives the shared checker RunMethods as its runner, so these rows run with object notation on,
// the callbacks known and "Catch" keeping the latest error number in <>err.
void RunCases(const std::vector<Case>& inCases)
{
	qztest::ExpectMethodCases(inCases, RunMethods);
}

// The parameter is a fixture's name without extension; the test adds .args, .qz and .out to it.
class CollectionFixture : public ::testing::TestWithParam<std::string> {};

} // namespace

// Compares the entire output of one fixture, error text included, with its .out file, so an extra
// line fails as surely as a missing one. The tables below are looser: their rows ask only about
// the lines they name.
TEST_P(CollectionFixture, PrintsTheExpectedVariables)
{
	const std::string& name = GetParam();
	std::string options;
	std::istringstream args(ReadFile(CollectionFixtures() / (name + ".args")));
	// A line "method Helper=helper.qz" becomes --method with "Helper=helper.qz": substr(7) drops
	// the word and its space. Lines that start otherwise are skipped.
	for (std::string line; std::getline(args, line);)
		if (line.rfind("method ", 0) == 0)
			options += " --method " + Quote(line.substr(7));
	// The command first enters the fixture folder, so relative file names taken from .args resolve
	// there, whatever folder the tests were started from. The path of qzlang has to be valid from
	// there too.
	std::string output = qztest::RunCommand("cd " + Quote(CollectionFixtures().string()) + " && " + Quote(QZ_QZLANG_PATH) + " --dot run" + options + " " + Quote(name + ".qz") + " 2>&1").fOutput;
	EXPECT_EQ(output, ReadFile(CollectionFixtures() / (name + ".out")));
}

// The fixture name serves as the test name too. GoogleTest accepts only letters, digits and
// underscores there and wants the names unique, so a fixture called my-case.qz would abort the
// test program when the tests are registered.
INSTANTIATE_TEST_SUITE_P(Fixtures, CollectionFixture, ::testing::ValuesIn(qztest::FixtureNames(CollectionFixtures())), [](const auto& inInfo) { return inInfo.param; });

// Every row of the member functions' edge cases.
TEST(CollectionMembers, EdgeCases)
{
	// Negative indexes count from the end: in three elements -1 is index 2, so insert(-1;9) puts 9
	// before the 3. One that still falls below zero is taken as 0: lastIndexOf(7;-10) compares the
	// first element. Ranges are cut to what exists, so remove(3;4) of five drops two, and an end
	// is not included: fill(0;1;-1) of four changes indexes 1 and 2. Kinds show as codes, 5 for
	// undefined and 255 for null. $d.combine($d) must add the two elements it began with, not
	// chase its own growing end.
	RunCases({
		// More arguments than a call keeps in its own bytes.
		{ "sixty arguments", "$c:=collection_create(1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31;32;33;34;35;36;37;38;39;40;41;42;43;44;45;46;47;48;49;50;51;52;53;54;55;56;57;58;59;60)\n$n:=$c.length\n$s:=$c.sum()", { "$n=60", "$s=1830" } },
		{ "push and fill with null", "$c:=collection_create(1)\n$c.push(value_null)\n$d:=collection_create(1;2)\n$d.fill(value_null)", { "$c=[1,null]", "$d=[null,null]" } },
		{ "insert at -1 goes before the last", "$c:=collection_create(1;2;3)\n$c.insert(-1;9)", { "$c=[1,2,9,3]" } },
		{ "insert at 10 appends", "$c:=collection_create(1;2;3)\n$c.insert(10;9)", { "$c=[1,2,3,9]" } },
		{ "remove(3;4) of five leaves three", "$c:=collection_create(0;1;2;3;4)\n$c.remove(3;4)", { "$c=[0,1,2]" } },
		{ "remove nothing with a count of 0 or an index past the end", "$c:=collection_create(0;1)\n$c.remove(0;0)\n$c.remove(5)", { "$c=[0,1]" } },
		{ "slice(-2) gives the last two", "$c:=collection_create(1;2;3)\n$s:=$c.slice(-2)\n$e:=$c.slice(2;1)", { "$s=[2,3]", "$e=[]" } },
		{ "indexOf from -1 looks at the last only", "$c:=collection_create(5;5;5)\n$i:=$c.indexOf(5;-1)\n$j:=collection_create(5;1;1).indexOf(5;-1)", { "$i=2", "$j=-1" } },
		{ "lastIndexOf from -10 still compares element 0", "$c:=collection_create(7;1;1)\n$i:=$c.lastIndexOf(7;-10)", { "$i=0" } },
		{ "indexOf compares texts as patterns", "$c:=collection_create(\"abc\";\"xyz\")\n$i:=$c.indexOf(\"x@\")", { "$i=1" } },
		{ "join writes null, option 1 skips it", "$c:=collection_create(1;value_null;\"a\";\"\")\n$j:=$c.join(\",\")\n$k:=$c.join(\",\";1)", { "$j=1,null,a,", "$k=1,a" } },
		{ "average without numbers is undefined, sum 0", "$c:=collection_create(\"a\";boolean_true)\n$a:=$c.average()\n$t:=value_type_code($a)\n$s:=$c.sum()", { "$t=5", "$s=0" } },
		{ "min keeps a first null", "$c:=collection_create(value_null;5;3)\n$t:=value_type_code($c.min())\n$x:=$c.max()", { "$t=255", "$x=5" } },
		{ "min and max of numbers", "$c:=collection_create(4;-2;9)\n$m:=$c.min()\n$x:=$c.max()\n$n:=$c.count()", { "$m=-2", "$x=9", "$n=3" } },
		{ "aggregates by path skip what is no object", "$c:=collection_create(object_create(\"n\";2);5;object_create(\"n\";4))\n$s:=$c.sum(\"n\")\n$a:=$c.average(\"n\")\n$n:=$c.count(\"n\")", { "$s=6", "$a=3", "$n=2" } },
		{ "extract of a missing path", "$c:=collection_create(object_create(\"a\";1);object_create(\"a\";2))\n$e:=$c.extract(\"b\")\n$f:=$c.extract(\"b\";2)\n$g:=$c.extract(\"a\")", { "$e=[]", "$f=[null,null]", "$g=[1,2]" } },
		{ "extract into renamed paths", "$c:=collection_create(object_create(\"a\";1;\"b\";2);3)\n$e:=$c.extract(\"a\";\"x.y\";\"b\";\"z\")", { "$e=[{\"x\":{\"y\":1},\"z\":2}]" } },
		{ "pop and shift of an empty collection", "$c:=collection_create()\n$p:=$c.pop()\n$tp:=value_type_code($p)\n$s:=$c.shift()\n$ts:=value_type_code($s)\n$n:=$c.length", { "$tp=5", "$ts=5", "$n=0" } },
		{ "pop and shift", "$c:=collection_create(1;2;3)\n$p:=$c.pop()\n$s:=$c.shift()", { "$p=3", "$s=1", "$c=[2]" } },
		{ "countValues, by path", "$c:=collection_create(1;2;1;object_create(\"v\";1))\n$n:=$c.countValues(1)\n$m:=$c.countValues(1;\"v\")", { "$n=2", "$m=1" } },
		{ "combine at an index, and with itself", "$c:=collection_create(1;2)\n$c.combine(collection_create(8;9);1)\n$d:=collection_create(1;2)\n$d.combine($d)", { "$c=[1,8,9,2]", "$d=[1,2,1,2]" } },
		{ "combine needs a collection", "$c:=collection_create(1)\n$c.combine(3)", { "<>err=59", "$c=[1]" } },
		{ "concat flattens one level", "$c:=collection_create(1)\n$d:=$c.concat(2;collection_create(3;collection_create(4)))", { "$d=[1,2,3,[4]]", "$c=[1]" } },
		{ "reverse and copy are new", "$c:=collection_create(1;collection_create(2))\n$r:=$c.reverse()\n$k:=$c.copy()\n$k[1].push(3)", { "$r=[[2],1]", "$c=[1,[2]]", "$k=[1,[2,3]]" } },
		{ "equal compares deeply, accents by option 8", "$a:=collection_create(\"é\";object_create(\"x\";1))\n$b:=collection_create(\"e\";object_create(\"x\";1))\n$e:=$a.equal($b)\n$f:=$a.equal($b;8)", { "$e=True", "$f=False" } },
		{ "resize pads with null or the value, and cuts", "$c:=collection_create(1)\n$c.resize(3)\n$d:=collection_create(1)\n$d.resize(3;0)\n$e:=collection_create(1;2;3)\n$e.resize(1)", { "$c=[1,null,null]", "$d=[1,0,0]", "$e=[1]" } },
		{ "resize to a negative size raises 53 and changes nothing", "$c:=collection_create(1;2)\n$c.resize(-1)\n$after:=1", { "<>err=53", "$c=[1,2]", "$after=1" } },
		{ "fill a range", "$c:=collection_create(1;2;3;4)\n$c.fill(0;1;-1)", { "$c=[1,0,0,4]" } },
		{ "clear", "$c:=collection_create(1;2)\n$d:=$c.clear()", { "$c=[]", "$d=[]" } },
	});
}

// A path is read in each element's own properties, wherever the element before had the step
// (elements of other shapes, missing steps, no objects, nested and empty steps), and texts are
// ordered as the collator compares them.
TEST(CollectionMembers, PathsReadEveryElementsOwnPropertyAndTextsOrderByTheCollator)
{
	// The property n stands first, second, third or nowhere, and one element is the number 5, so a
	// lookup that reused the position found in the element before would read a wrong value. By
	// hand, n gives 1+2+3=6 and a count of 4 with the text "t"; m gives (10+30+20+40)/4=25.
	const std::string mixed = "$c:=collection_create(object_create(\"n\";1;\"m\";10);object_create(\"m\";30;\"n\";2);5;object_create(\"x\";0;\"m\";20;\"n\";3);object_create(\"m\";40);object_create(\"n\";\"t\"))\n";
	// Here the outer step moves too, and one a is the number 5, which has no b: a.b yields 1, 2
	// and 4, a sum of 7, and a.c yields 9 and 1, a count of 2.
	const std::string nested = "$c:=collection_create(object_create(\"a\";object_create(\"b\";1));object_create(\"z\";0;\"a\";object_create(\"c\";9;\"b\";2));object_create(\"a\";5);object_create(\"a\";object_create(\"b\";4;\"c\";1)))\n";
	std::string texts = "$c:=collection_create(";
	// A semicolon goes before an element unless the text still ends in the opening parenthesis.
	// The words are put in unescaped, so a new one must not hold a double quote.
	for (const char* text : { "été", "Ete", "ete", "étè", "b", "B", "", "a10", "a9", "ete", "œuf", "oeuf", "Zoë", "zoe", "-x", "x" })
		texts += std::string(texts.back() == '(' ? "" : ";") + "object_create(\"t\";\"" + text + "\")";
	texts += ")\n";
	// Printable ASCII alone: the texts the collator gives keys to.
	std::string ascii = "$c:=collection_create(";
	// The repeated "ete" is what distinct(8) drops: sixteen texts go in and fifteen come out, as
	// "Ete" still counts as another text there.
	for (const char* text : { "b", "B", "", "a10", "a9", "ete", "Ete", "ete", "a b", "a-b", "ab", "A", "~", "_x", "x1", "X1" })
		ascii += std::string(ascii.back() == '(' ? "" : ";") + "object_create(\"t\";\"" + text + "\")";
	ascii += ")\n";
	// The methods are made of the collections above: the rows keep them.
	struct Row {
		const char* fName;
		// Must own its text: the sums that build it are temporaries, gone once rows is
		// initialised, whereas the name beside it can be a bare pointer because it points to a
		// literal.
		std::string fMethod;
		std::vector<std::string> fLines;
	};
	// Plain distinct() takes texts that differ only in case, accents or ligatures as one and keeps
	// the one met first: été stands for Ete, ete and étè, and œuf for oeuf, so sixteen texts
	// shrink to nine. Option 8 drops only the exact repeat. Numbers order before texts, so the
	// maximum by n is "t", and the minimum of "b", "a", "c" and 3 is 3. Elements without the path
	// leave no gap in an extract.
	const std::vector<Row> rows = {
		{ "sum, average, count by a path over shapes", mixed + "$s:=$c.sum(\"n\")\n$a:=$c.average(\"m\")\n$k:=$c.count(\"n\")", { "$s=6", "$a=25", "$k=4" } },
		{ "min and max by a path over shapes", mixed + "$lo:=$c.min(\"m\")\n$hi:=$c.max(\"m\")\n$t:=$c.max(\"n\")", { "$lo=10", "$hi=40", "$t=t" } },
		{ "countValues by a path over shapes", mixed + "$two:=$c.countValues(2;\"n\")\n$forty:=$c.countValues(40;\"m\")", { "$two=1", "$forty=1" } },
		{ "orderBy and distinct by a path over shapes", mixed + "$o:=$c.orderBy(\"m desc\").extract(\"m\")\n$d:=$c.distinct(\"n\")", { "$o=[40,30,20,10]", "$d=[1,2,3,\"t\"]" } },
		{ "nested steps", nested + "$s:=$c.sum(\"a.b\")\n$hi:=$c.max(\"a.b\")\n$k:=$c.count(\"a.c\")\n$o:=$c.orderBy(\"a.b\").extract(\"a.b\")", { "$s=7", "$hi=4", "$k=2", "$o=[1,2,4]" } },
		{ "a last empty step reads no number", mixed + "$s:=$c.sum(\"n.\")\n$k:=$c.count(\"n.\")", { "$s=0", "$k=0" } },
		{ "texts with accents ordered by the collator, ties kept in place", texts + "$o:=$c.orderBy(\"t\").extract(\"t\")\n$d:=$c.orderBy(\"t desc\").extract(\"t\")\n$u:=$c.extract(\"t\").distinct(8)\n$v:=$c.extract(\"t\").distinct()",
			{ "$o=[\"\",\"-x\",\"a10\",\"a9\",\"b\",\"B\",\"ete\",\"ete\",\"Ete\",\"été\",\"étè\",\"oeuf\",\"œuf\",\"x\",\"zoe\",\"Zoë\"]",
				"$d=[\"Zoë\",\"zoe\",\"x\",\"œuf\",\"oeuf\",\"étè\",\"été\",\"Ete\",\"ete\",\"ete\",\"B\",\"b\",\"a9\",\"a10\",\"-x\",\"\"]",
				"$u=[\"\",\"-x\",\"a10\",\"a9\",\"b\",\"B\",\"ete\",\"Ete\",\"été\",\"étè\",\"oeuf\",\"œuf\",\"x\",\"zoe\",\"Zoë\"]",
				"$v=[\"\",\"-x\",\"a10\",\"a9\",\"b\",\"été\",\"œuf\",\"x\",\"Zoë\"]" } },
		{ "texts of printable ASCII ordered by the collator, ties kept in place", ascii + "$o:=$c.orderBy(\"t\").extract(\"t\")\n$d:=$c.orderBy(\"t desc\").extract(\"t\")\n$u:=$c.extract(\"t\").distinct(8)",
			{ "$o=[\"\",\"_x\",\"~\",\"A\",\"a b\",\"a-b\",\"a10\",\"a9\",\"ab\",\"b\",\"B\",\"ete\",\"ete\",\"Ete\",\"x1\",\"X1\"]",
				"$d=[\"X1\",\"x1\",\"Ete\",\"ete\",\"ete\",\"B\",\"b\",\"ab\",\"a9\",\"a10\",\"a-b\",\"a b\",\"A\",\"~\",\"_x\",\"\"]",
				"$u=[\"\",\"_x\",\"~\",\"A\",\"a b\",\"a-b\",\"a10\",\"a9\",\"ab\",\"b\",\"B\",\"ete\",\"Ete\",\"x1\",\"X1\"]" } },
		{ "the element itself by * and by no path", "$c:=collection_create(\"b\";\"a\";\"c\";3)\n$hi:=$c.max(\"*\")\n$lo:=$c.min()\n$k:=$c.countValues(\"a\";\"*\")", { "$hi=c", "$lo=3", "$k=1" } },
	};
	std::vector<Case> cases;
	// The loop goes by reference so that c_str() points into rows, which outlives the run below; a
	// copy made per turn would take its text with it.
	for (const Row& row : rows)
		cases.push_back({ row.fName, row.fMethod.c_str(), row.fLines });
	RunCases(cases);
}

// The criteria of orderBy and sort, and distinct.
TEST(CollectionMembers, Orderings)
{
	// Orderings are stable both ways, so descending is not the ascending result turned round: with
	// s of 2, 1, 2 and -0.5, ascending gives i as 4,2,1,3 and descending 1,3,2,4, with 1 before 3
	// in both. A second criterion decides only what the first leaves equal: "a desc, b" takes a=2
	// first (b is 9), then the two with a=1 by b, giving 9,1,2. In a mixed column missing keys
	// come first, then numbers, then texts. For the forty elements, $k%3 makes groups of 13, 14
	// and 13, in order of $k inside a group.
	RunCases({
		{ "no parameter orders ascending", "$c:=collection_create(3;1;2)\n$o:=$c.orderBy()\n$c.sort()", { "$o=[1,2,3]", "$c=[1,2,3]" } },
		{ "1 descending, 0 and 2 ascending", "$c:=collection_create(3;1;2)\n$d:=$c.orderBy(1)\n$a:=$c.orderBy(0)\n$b:=$c.orderBy(2)", { "$d=[3,2,1]", "$a=[1,2,3]", "$b=[1,2,3]" } },
		{ "texts with accents significant", "$c:=collection_create(\"b\";\"é\";\"a\";\"e\")\n$o:=$c.orderBy()", { "$o=[\"a\",\"b\",\"e\",\"é\"]" } },
		{ "\"a desc, b\": two criteria",
			"$c:=collection_create(object_create(\"a\";1;\"b\";2);object_create(\"a\";2;\"b\";9);object_create(\"a\";1;\"b\";1))\n$o:=$c.orderBy(\"a desc, b\")\n$t:=$o.extract(\"b\")\n$u:=$c.orderBy(\"a asc\").extract(\"b\")",
			{ "$t=[9,1,2]", "$u=[2,1,9]" } },
		{ "a collection of criteria", "$c:=collection_create(object_create(\"a\";1);object_create(\"a\";3);object_create(\"a\";2))\n$o:=$c.orderBy(collection_create(object_create(\"propertyPath\";\"a\";\"descending\";boolean_true))).extract(\"a\")", { "$o=[3,2,1]" } },
		{ "criteria without propertyPath order nothing", "$c:=collection_create(2;1;3)\n$o:=$c.orderBy(collection_create(object_create(\"descending\";boolean_true)))", { "$o=[2,1,3]" } },
		{ "a path orders scalars as undefined, first", "$c:=collection_create(object_create(\"a\";2);7;object_create(\"a\";1))\n$o:=$c.orderBy(\"a\")", { "$o=[7,{\"a\":1},{\"a\":2}]" } },
		{ "sort with 1 descends in place", "$c:=collection_create(1;3;2)\n$c.sort(1)", { "$c=[3,2,1]" } },
		// Columns of numbers compared as numbers: ties keep their order both ways, a second
		// criterion of texts decides them; a column with a text or a missing key among its
		// numbers orders by kind first; a path through objects.
		{ "numbers tied stay in order",
			"$c:=collection_create(object_create(\"s\";2;\"i\";1);object_create(\"s\";1;\"i\";2);object_create(\"s\";2;\"i\";3);object_create(\"s\";-0.5;\"i\";4))\n$d:=$c.orderBy(\"s desc\").extract(\"i\")\n$a:=$c.orderBy(\"s\").extract(\"i\")",
			{ "$d=[1,3,2,4]", "$a=[4,2,1,3]" } },
		{ "numbers then texts",
			"$c:=collection_create(object_create(\"s\";1;\"t\";\"b\");object_create(\"s\";1;\"t\";\"a\");object_create(\"s\";0;\"t\";\"c\"))\n$o:=$c.orderBy(\"s desc, t\").extract(\"t\")",
			{ "$o=[\"a\",\"b\",\"c\"]" } },
		{ "a column of numbers and other kinds",
			"$c:=collection_create(object_create(\"s\";5;\"i\";1);object_create(\"s\";\"x\";\"i\";2);object_create(\"t\";1;\"i\";3);object_create(\"s\";2;\"i\";4))\n$o:=$c.orderBy(\"s\").extract(\"i\")",
			{ "$o=[3,4,1,2]" } },
		{ "a path through objects",
			"$c:=collection_create(object_create(\"p\";object_create(\"v\";3));object_create(\"p\";object_create(\"v\";1));object_create(\"p\";object_create(\"v\";2)))\n$o:=$c.orderBy(\"p.v desc\").extract(\"p.v\")",
			{ "$o=[3,2,1]" } },
		// Past one run of the sort's insertion pass: the merges keep ties in order too.
		{ "forty numbers with ties, then a second criterion",
			"$c:=collection_create\nFor ($k;1;40)\n$c.push(object_create(\"s\";$k%3;\"i\";$k))\nEnd for\n$o:=$c.orderBy(\"s desc\").extract(\"i\")\n$p:=$c.orderBy(\"s, i desc\").extract(\"i\")",
			{ "$o=[2,5,8,11,14,17,20,23,26,29,32,35,38,1,4,7,10,13,16,19,22,25,28,31,34,37,40,3,6,9,12,15,18,21,24,27,30,33,36,39]",
				"$p=[39,36,33,30,27,24,21,18,15,12,9,6,3,40,37,34,31,28,25,22,19,16,13,10,7,4,1,38,35,32,29,26,23,20,17,14,11,8,5,2]" } },
		{ "numbers alone, by the element", "$c:=collection_create(2.5;-1;10;2.5;0)\n$o:=$c.orderBy()\n$d:=$c.orderBy(1)", { "$o=[-1,0,2.5,2.5,10]", "$d=[10,2.5,2.5,0,-1]" } },
		{ "distinct drops null and duplicates", "$c:=collection_create(3;1;3;value_null;\"x\";1)\n$d:=$c.distinct()", { "$d=[1,3,\"x\"]", "$c=[3,1,3,null,\"x\",1]" } },
		{ "distinct by path on scalars is empty", "$c:=collection_create(1;2)\n$d:=$c.distinct(\"a\")", { "$d=[]" } },
		{ "distinct with accents by option 8", "$c:=collection_create(\"e\";\"é\";\"E\")\n$d:=$c.distinct()\n$n:=$d.length\n$e:=$c.distinct(8)\n$m:=$e.length", { "$n=1", "$m=3" } },
	});
}

// Members that call a method back: stops, missing results, methods that change the
// collection while it is walked or ordered, failures.
TEST(CollectionMembers, Callbacks)
{
	// Filter reads a value before its call and still makes the calls for elements that are gone:
	// "Shrink" leaves one element of three, so the result is the 1 already read, then two nulls,
	// and setting $1.value to 0 reaches neither collection. A sort whose method clears the
	// collection still ends in [1,2,3]. A stop outweighs a true result: "Stop third" accepts 3 and
	// stops, yet 3 is left out. An ordering that contradicts itself may give any order but must
	// lose no element: ten stay, with sum 45.
	RunCases({
		{ "filter stops at the third element", "$c:=collection_create(1;2;3;4)\n$f:=$c.filter(\"Stop third\")", { "$f=[1,2]" } },
		{ "map without result gives nulls", "$c:=collection_create(1;2)\n$m:=$c.map(\"No result\")", { "$m=[null,null]" } },
		{ "map", "$m:=collection_create(1;2).map(\"Twice\")", { "$m=[2,4]" } },
		{ "filter while the method shrinks the collection", "<>c:=collection_create(1;2;3)\n$f:=<>c.filter(\"Shrink\")", { "$f=[1,null,null]", "<>c=[1]" } },
		{ "an ordering at random keeps every element", "$c:=collection_create(5;3;9;1;7;2;8;6;4;0)\n$c.sort(\"Random order\")\n$s:=$c.sum()\n$n:=$c.length\n$d:=$c.distinct().length", { "$s=45", "$n=10", "$d=10" } },
		{ "a sort whose method empties the collection", "<>c:=collection_create(3;1;2)\n<>c.sort(\"Empty it\")", { "<>c=[1,2,3]" } },
		{ "orderByMethod", "$c:=collection_create(3;1;2)\n$o:=$c.orderByMethod(\"Less\")", { "$o=[1,2,3]", "$c=[3,1,2]" } },
		{ "a failing ordering method is called once", "$c:=collection_create(3;1;2)\n$c.sort(\"Fails\")\n$n:=$c.length", { "$n=3" }, { "<>err=" } },
		{ "sort by a missing method changes nothing, quietly", "$c:=collection_create(3;1;2)\n$c.sort(\"No such method\")", { "$c=[3,1,2]" }, { "<>err=54808", "<>err=-10728" } },
		{ "filter by a missing method raises", "$f:=collection_create(1).filter(\"No such method\")", { "<>err=-10728" } },
		{ "every, some and findIndex of nothing", "$c:=collection_create()\n$e:=$c.every(\"Is big\")\n$s:=$c.some(\"Is big\")\n$i:=$c.findIndex(\"Is big\")\n$j:=collection_create(20).every(1;\"Is big\")", { "$e=False", "$s=False", "$i=-1", "$j=False" } },
		{ "find from -1 looks at the last only", "$c:=collection_create(30;1;20)\n$f:=$c.find(-1;\"Is big\")\n$g:=collection_create(30;1).find(-1;\"Is big\")\n$t:=value_type_code($g)", { "$f=20", "$t=5" } },
		{ "every of all big", "$e:=collection_create(20;30).every(\"Is big\")", { "$e=True" } },
		{ "reduce of nothing gives the start", "$r:=collection_create().reduce(\"Fails\";7)", { "$r=7" }, { "<>err=" } },
		{ "extra parameters reach $2", "$f:=collection_create(1;5;9).filter(\"Above\";4)", { "$f=[5,9]" } },
	});
}

// JSON text both ways, and classes of values.
TEST(ObjectCommands, JSONText)
{
	// A quote is escaped twice, for C++ and for the method language, before it reaches the JSON
	// reader. Formatted output spans several lines, so its expected lines are listed singly: $o={,
	// then the indented member, then the closing brace. Kinds show as codes, 1 for a number, 2 for
	// a text and 255 for null. A single value written as an array counts as one element, "hi"
	// giving ["hi"], but reading an array into a single value raises 52 and leaves it unchanged.
	RunCases({
		{ "every kind to JSON",
			"$t:=json_text_from_value(\"a\\\"b\")\n$n:=json_text_from_value(1.5)\n$b:=json_text_from_value(boolean_true)\n$o:=json_text_from_value(object_create(\"a\";collection_create(1;value_null)))\n$u:=json_text_from_value(value_null)",
			{ "$t=\"a\\\"b\"", "$n=1.5", "$b=true", "$o={\"a\":[1,null]}", "$u=null" } },
		{ "the star writes the formatted layout", "$o:=json_text_from_value(object_create(\"a\";1);*)", { "$o={", "\t\"a\": 1", "}" } },
		{ "an array always in brackets", "array_declare_long($a;2)\n$a{2}:=7\n$j:=json_text_from_array($a)\narray_declare_long($e;0)\n$k:=json_text_from_array($e)\n$x:=\"hi\"\n$m:=json_text_from_array($x)", { "$j=[", "\t7", "$k=[]", "$m=[\"hi\"]" } },
		{ "text to values of each kind", "$v:=json_text_to_value(\"{\\\"a\\\":[1,2]}\")\n$n:=json_text_to_value(\"12\")\n$tn:=value_type_code($n)\n$s:=json_text_to_value(\"\\\"x\\\"\";2)\n$ts:=value_type_code($s)\n$tz:=value_type_code(json_text_to_value(\"null\"))", { "$v={\"a\":[1,2]}", "$tn=1", "$ts=2", "$tz=255" } },
		// A number that names no kind is refused, not cut to its low byte (265 would be 9).
		{ "a kind that is no kind", "$a:=json_text_to_value(\"12\";265)\n$b:=json_text_to_value(\"12\";7)\n$c:=json_text_to_value(\"12\";-3)\n$d:=json_text_to_value(\"12\";9)\n$t:=value_type_code($d)", { "<>err=53", "$t=9" } },
		{ "the star after the kind records paths and lines", "$v:=json_text_to_value(\"{\\\"a\\\":1}\";38;*)\nobject_property_names_get($v;$names)\n$c:=array_size($names)", { "$c=2" } },
		{ "text into an array", "array_declare_long($a;0)\njson_text_to_array(\"[3,4]\";$a)", { "$a=[3;4]" } },
		{ "text into no array raises 52", "$x:=1\njson_text_to_array(\"[3]\";$x)", { "<>err=52", "$x=1" } },
	});
}

// Names are compared exactly: 1.5 is "Number" but neither "Integer" nor "number". A variable never
// set is None, whereas one declared as an object and never filled is already Object.
TEST(ObjectCommands, Classes)
{
	RunCases({
		{ "class names of every kind",
			"$s:=value_class_name(\"a\")\n$n:=value_class_name(2)\n$d:=value_class_name(!2020-01-01!)\n$b:=value_class_name(boolean_true)\n$u:=value_class_name($nothing)\n$o:=value_class_name(object_create())\n$c:=value_class_name(collection_create())\narray_declare_long($a;1)\n$a2:=value_class_name($a)\n$h:=value_class_name(?01:00:00?)\n$p:=value_class_name(->$s)\nvariable_declare_object($no)\n$on:=value_class_name($no)",
			{ "$s=String", "$n=Number", "$d=Date", "$b=Boolean", "$u=None", "$o=Object", "$c=Collection", "$a2=Array", "$h=Time", "$p=Pointer", "$on=Object" } },
		{ "of a class, exactly", "$r:=1.5\n$y:=value_is_of_class($r;\"Number\")\n$n:=value_is_of_class($r;\"Integer\")\n$l:=value_is_of_class($r;\"number\")\n$c:=value_is_of_class(collection_create();\"Collection\")\n$o:=value_is_of_class(object_create();\"Object\")",
			{ "$y=True", "$n=False", "$l=False", "$c=True", "$o=True" } },
	});
}

// A null property is still there, a removed one is not: after the set, null and remove steps b is
// defined and a is not. The kinds tell the two apart as well, 255 for null and 5 for a missing
// name. An array slot never filled is written with its default, so two texts with one set give
// ["x",""]. A copy shares nothing below the top: pushing 2 to the copy's c leaves the original at
// [1].
TEST(ObjectCommands, Properties)
{
	RunCases({
		{ "a name given twice takes its last value; a trailing name is ignored", "$o:=object_create(\"A\";1;\"A\";2)\n$p:=object_create(\"A\";1;\"B\")", { "$o={\"A\":2}", "$p={\"A\":1}" } },
		{ "collection_create keeps null", "$c:=collection_create(value_null;1)", { "$c=[null,1]" } },
		{ "set, null, remove, defined", "variable_declare_object($o)\nobject_properties_set($o;\"a\";1;\"b\";2)\nobject_property_null_set($o;\"b\")\n$db:=object_is_defined($o;\"b\")\nobject_property_remove($o;\"a\")\n$da:=object_is_defined($o;\"a\")\n$d:=object_is_defined($o)", { "$o={\"b\":null}", "$db=True", "$da=False", "$d=True" } },
		{ "remove on no object does nothing", "object_property_remove($none;\"a\")\n$t:=value_type_code($none)", { "$t=5" } },
		{ "property kinds", "$o:=object_create(\"c\";collection_create();\"t\";\"x\";\"r\";1)\nobject_property_null_set($o;\"z\")\n$m:=object_property_type($o;\"missing\")\n$z:=object_property_type($o;\"z\")\n$c:=object_property_type($o;\"c\")\n$t:=object_property_type($o;\"t\")\n$r:=object_property_type($o;\"r\")", { "$m=5", "$z=255", "$c=42", "$t=2", "$r=1" } },
		{ "a missing property reads undefined with object notation on", "$v:=object_property_get(object_create();\"x\")\n$t:=value_type_code($v)\n$w:=object_property_get(object_create(\"x\";4);\"x\")", { "$t=5", "$w=4" } },
		{ "an array property, or one value as one element", "variable_declare_object($o)\nobject_array_property_set($o;\"n\";7)\narray_declare_text($a;2)\n$a{1}:=\"x\"\nobject_array_property_set($o;\"t\";$a)", { "$o={\"n\":[7],\"t\":[\"x\",\"\"]}" } },
		{ "the array property back into an array", "$o:=object_create(\"n\";collection_create(4;5))\narray_declare_long($a;0)\nobject_array_property_get($o;\"n\";$a)\n$x:=1\nobject_array_property_get($o;\"n\";$x)", { "$a=[4;5]", "<>err=52" } },
		{ "names and kinds", "$o:=object_create(\"a\";1;\"b\";\"t\")\nobject_property_names_get($o;$names;$kinds)", { "$names=[a;b]", "$kinds=[1;2]" } },
		{ "empty", "$e:=object_is_empty(object_create())\n$f:=object_is_empty(object_create(\"a\";1))", { "$e=True", "$f=False" } },
		{ "a copy is deep", "$o:=object_create(\"c\";collection_create(1))\n$k:=object_copy($o)\n$k.c.push(2)", { "$o={\"c\":[1]}", "$k={\"c\":[1,2]}" } },
		{ "not an object is refused", "$t:=object_property_type(3;\"a\")", { "<>err=59" } },
	});
}

// Shared objects and collections: filled when made, changed only inside Use.
TEST(ObjectCommands, SharedObjects)
{
	// <>err keeps only the last number, so where a row tries several refused changes, the
	// unchanged value is what shows that the earlier ones were refused too. -10721 marks a change
	// outside Use; reading needs no Use, as indexOf shows. -10722 marks a plain object where a
	// shared one is needed, both when put inside one and when named in Use itself. Identifiers
	// tell the state: 0 for a plain object, negative for a fresh shared one and for the storage
	// root, positive for an object kept in the storage.
	RunCases({
		{ "made filled", "$s:=shared_object_create(\"a\";1)\n$c:=shared_collection_create(1;2)", { "$s={\"a\":1}", "$c=[1,2]" } },
		{ "changed inside Use", "$c:=shared_collection_create(3;1)\nUse ($c)\n$c.push(2)\n$c.sort()\nEnd use", { "$c=[1,2,3]" }, { "<>err=-10721" } },
		{ "members refuse a change outside Use", "$c:=shared_collection_create(1)\n$c.push(2)\n$i:=$c.indexOf(1)", { "<>err=-10721", "$c=[1]", "$i=0" } },
		{ "clear refuses too", "$c:=shared_collection_create(1)\n$c.clear()", { "<>err=-10721", "$c=[1]" } },
		{ "commands refuse a change outside Use", "$s:=shared_object_create(\"a\";1)\nobject_properties_set($s;\"b\";2)\nobject_property_remove($s;\"a\")\nobject_property_null_set($s;\"a\")", { "<>err=-10721", "$s={\"a\":1}" } },
		{ "commands change it inside Use", "$s:=shared_object_create(\"a\";1)\nUse ($s)\nobject_properties_set($s;\"b\";2)\nobject_property_remove($s;\"a\")\nEnd use", { "$s={\"b\":2}" } },
		{ "object notation refuses a change outside Use", "$s:=shared_object_create(\"a\";1)\n$s.a:=2\n$c:=shared_collection_create(1)\n$c[0]:=5", { "<>err=-10721", "$s={\"a\":1}", "$c=[1]" } },
		{ "object notation changes it inside Use", "$s:=shared_object_create(\"a\";1)\n$c:=shared_collection_create(1)\nUse ($s)\n$s.b:=2\nEnd use\nUse ($c)\n$c[1]:=7\nEnd use", { "$s={\"a\":1,\"b\":2}", "$c=[1,7]" }, { "<>err=-10721" } },
		{ "object notation cannot put a plain object in a shared one", "$s:=shared_object_create()\nUse ($s)\n$s.o:=object_create()\nEnd use", { "<>err=-10722", "$s={}" } },
		{ "a plain object cannot go into a shared one", "$s:=shared_object_create()\nUse ($s)\nobject_properties_set($s;\"o\";object_create())\nEnd use", { "<>err=-10722", "$s={}" } },
		{ "a shared object joins the group it is put in", "$s:=shared_object_create()\n$t:=shared_object_create(\"x\";1)\n$before:=Get Shared ID($t)\nUse ($s)\nobject_properties_set($s;\"t\";$t)\nEnd use\n$after:=Get Shared ID($t)\n$group:=Get Shared ID($s)\n$same:=($after=$group)\n$fresh:=($before<0)",
			{ "$same=True", "$fresh=True" } },
		{ "storage identifiers", "$p:=Get Shared ID(object_create())\n$r:=Get Shared ID(shared_storage_get)\n$root:=($r<0)", { "$p=0", "$root=True" } },
		{ "a shared object kept in the storage has an id of its own", "$st:=shared_storage_get\n$t:=shared_object_create()\nUse ($st)\nobject_properties_set($st;\"t\";$t)\nEnd use\n$i:=Get Shared ID($t)\n$positive:=($i>0)", { "$positive=True" } },
		{ "Use of a plain object raises -10722", "$o:=object_create()\nUse ($o)", { "<>err=-10722" } },
	});
}

// With three texts and two numbers three objects are made, and the third gets p.A 0 because its
// array has run out. In the * row the array holds 0 and 3: the element 1 is no object and stays,
// and the object after it takes 3 from $a{2}. In the other direction a missing path reads as 0,
// and numbers become times as milliseconds: 90500 gives 00:01:30, without the half second.
TEST(ObjectCommands, CollectionsAndArrays)
{
	RunCases({
		{ "fill from one array replaces the elements", "$c:=collection_create(1;2;3;4;5;6;7;8;9;10)\narray_declare_long($a;3)\n$a{1}:=7\ncollection_fill_from_arrays($c;$a)", { "$c=[7,0,0]" } },
		{ "fill objects from arrays of two lengths",
			"$c:=collection_create()\narray_declare_text($n;3)\n$n{1}:=\"x\"\narray_declare_long($g;2)\n$g{1}:=5\ncollection_fill_from_arrays($c;$n;\"N\";$g;\"p.A\")",
			{ "$c=[{\"N\":\"x\",\"p\":{\"A\":5}},{\"N\":\"\",\"p\":{\"A\":0}},{\"N\":\"\",\"p\":{\"A\":0}}]" } },
		{ "a first path * leaves scalars alone", "$c:=collection_create(1;object_create())\narray_declare_long($a;2)\n$a{2}:=3\ncollection_fill_from_arrays($c;$a;\"*\";$a;\"v\")", { "$c=[1,{\"*\":3,\"v\":3}]" } },
		{ "copy to arrays by path", "$c:=collection_create(object_create(\"a\";1;\"t\";90500);object_create(\"t\";1000);3)\narray_declare_long($a;0)\narray_declare_time($h;0)\ncollection_copy_to_arrays($c;$a;\"a\";$h;\"t\")", { "$a=[1;0;0]", "$h=[00:01:30;00:00:01;00:00:00]" } },
		{ "copy of an empty collection empties the arrays", "array_declare_long($a;3)\ncollection_copy_to_arrays(collection_create();$a)", { "$a=[]" } },
		{ "no collection is refused", "array_declare_long($a;1)\ncollection_copy_to_arrays(1;$a)", { "<>err=59", "$a=[0]" } },
	});
}

TEST(ObjectCommands, TreeFlatten)
{
	// R at level 0 holds A, B and the number 5 in groups, and A holds A1 and A2 in kids; 5 is no
	// object and makes no node.
	const char* tree = "$a:=object_create(\"value\";\"A\";\"kids\";collection_create(object_create(\"value\";\"A1\");object_create(\"value\";\"A2\")))\n"
					   "$r:=object_create(\"value\";\"R\";\"meta\";object_create(\"k\";1);\"groups\";collection_create($a;object_create(\"value\";\"B\");5))\n";
	// Children come before their parent, A1, A2, A, B, R, hence levels 2,2,1,1,0. reverseOrder
	// does not turn that list round, which would give 0,1,1,2,2, but walks with the parent first:
	// R, A, A1, A2, B. A node's value is stored under the name of the collection that held it, so
	// the root's own value appears nowhere. Depth stops at 256: of 301 nested objects, levels 0 to
	// 256 make 257 entries, and the deepest comes first.
	RunCases({
		{ "post-order by default", (std::string(tree) + "$f:=object_tree_flatten($r)\n$v:=$f.extract(\"groups\")\n$k:=$f.extract(\"kids\")\n$l:=$f.extract(\"level\")").c_str(),
			{ "$v=[\"A\",\"B\"]", "$k=[\"A1\",\"A2\"]", "$l=[2,2,1,1,0]" } },
		{ "pre-order in reverse order", (std::string(tree) + "$f:=object_tree_flatten($r;object_create(\"reverseOrder\";boolean_true))\n$l:=$f.extract(\"level\")").c_str(), { "$l=[0,1,2,2,1]" } },
		{ "group values of the nodes above", (std::string(tree) + "$f:=object_tree_flatten($r;object_create(\"duplicateGroupValues\";boolean_true;\"skipLevel\";boolean_true))\n$first:=$f[0]\n$root:=$f[4]").c_str(),
			{ "$first={\"groups\":\"A\",\"kids\":\"A1\"}", "$root={\"meta\":{\"k\":1}}" } },
		{ "a tree deeper than JSON allows is cut there", "$n:=object_create(\"value\";0)\nFor ($i;1;300)\n$n:=object_create(\"value\";$i;\"kids\";collection_create($n))\nEnd for\n$f:=object_tree_flatten($n)\n$c:=$f.length\n$deep:=$f[0].level", { "$c=257", "$deep=256" } },
		{ "a root without children", "$f:=object_tree_flatten(object_create(\"value\";1;\"o\";object_create()))", { "$f=[{\"o\":{},\"level\":0}]" } },
	});
}
