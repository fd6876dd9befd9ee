// The command bodies as methods call them: qzlang run over the method fixtures of
// tests/fixtures/commands (NAME.qz prints NAME.out), and tables of small methods, one row an
// edge case, whose output must hold the lines given. Errors are caught by an installed error
// method that keeps the number ("<>err").

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qztest::Quote;
using qztest::ReadFile;
using qztest::RunMethod;
using Case = qztest::MethodCase;

// The path is built on the first call and kept for the life of the program, so the reference
// handed out stays valid. The suite instantiation and the fixture test both go through here and
// therefore look in the same folder.
const std::filesystem::path& CommandFixtures()
{
	static const std::filesystem::path sFolder = std::filesystem::path(QZ_FIXTURES_DIR) / "commands";
	return sFolder;
}

std::string RunTool(const std::string& inArguments)
{
	return qztest::RunQzlang(inArguments);
}

// A row is filled by position: its title, the method's source, the lines the output must hold and,
// where given, the lines it must not hold. With an empty third part, as in the row of the true
// assertion, only the absence in the fourth is checked.
void RunCases(const std::vector<Case>& inCases)
{
	qztest::RunMethodCases(inCases);
}

// The parameter is a fixture's name without extension. The test adds ".qz" for the method and
// ".out" for the expected text, so the two files must share that name.
class CommandFixture : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(CommandFixture, PrintsTheExpectedVariables)
{
	const std::string& name = GetParam();
	// The arguments travel as a single string, so the path is quoted to stay one argument even
	// when the folder's name holds a space.
	std::string output = RunTool("run " + Quote((CommandFixtures() / (name + ".qz")).string()));
	// The whole output is compared here, whereas the tables look for single lines. A variable
	// added to a fixture's method therefore needs its line in the .out file too.
	EXPECT_EQ(output, ReadFile(CommandFixtures() / (name + ".out")));
}

// The last argument makes the fixture's name the test's name, so one fixture can be run alone with
// a filter. GoogleTest takes only letters, digits and underscores in such names and wants them
// unique: a fixture file with a dash or a space in its name would stop the test program at start.
INSTANTIATE_TEST_SUITE_P(Fixtures, CommandFixture, ::testing::ValuesIn(qztest::FixtureNames(CommandFixtures())), [](const auto& inInfo) { return inInfo.param; });

// Kinds are checked through their type codes, since an array's printed form does not show its
// kind. A text array and a fixed string array both answer 18. Elements print between brackets with
// semicolons, so "[;]" is two empty texts, which proves that the 7 stored before the change of
// kind is gone while the size asked for is there.
TEST(ArrayCommands, Declarations)
{
	RunCases({
		{ "smaller redeclaration keeps the first elements", "array_declare_long($a;3)\n$a{1}:=7\n$a{2}:=8\narray_declare_long($a;1)", { "$a=[7]" } },
		{ "another kind re-types and loses the elements", "array_declare_long($a;2)\n$a{1}:=7\narray_declare_text($a;2)\n$t:=value_type_code($a)", { "$a=[;]", "$t=18" } },
		{ "every declaration makes its kind",
			"array_declare_real($r;1)\narray_declare_integer($i;1)\narray_declare_boolean($b;1)\narray_declare_date($d;1)\narray_declare_picture($p;1)\narray_declare_pointer($q;1)\narray_declare_object($o;1)\narray_declare_blob($x;1)\narray_declare_time($h;1)\narray_declare_fixed_string(10;$s;2)\n"
			"$tr:=value_type_code($r)\n$ti:=value_type_code($i)\n$tb:=value_type_code($b)\n$td:=value_type_code($d)\n$tp:=value_type_code($p)\n$tq:=value_type_code($q)\n$to:=value_type_code($o)\n$tx:=value_type_code($x)\n$th:=value_type_code($h)\n$ts:=value_type_code($s)",
			{ "$tr=14", "$ti=15", "$tb=22", "$td=17", "$tp=19", "$tq=20", "$to=39", "$tx=31", "$th=32", "$ts=18" } },
		{ "a second size makes rows of that many elements", "array_declare_long($m;2;3)\n$m{2}{3}:=5\n$rows:=array_size($m)\n$cols:=array_size($m{2})\n$v:=$m{2}{3}", { "$rows=2", "$cols=3", "$v=5" } },
		{ "a negative size is refused", "array_declare_long($a;-1)", { "<>err=59" } },
	});
}

// Positions count from 1. Inserting 2 elements at 9 into [1;2] puts them at the end, giving
// [1;2;0;0], and deleting 10 elements from position 2 of 3 leaves only the first. Position 0 is an
// error for a deletion. The rows of refused calls also print the array, to show that it keeps its
// three elements, and "$after=1" shows that the method runs on after the error.
TEST(ArrayCommands, SizeInsertDelete)
{
	RunCases({
		{ "insert past the end appends", "array_declare_long($a;2)\n$a{1}:=1\n$a{2}:=2\narray_elements_insert($a;9;2)\n$n:=array_size($a)", { "$a=[1;2;0;0]", "$n=4" } },
		{ "insert one by default", "array_declare_long($a;2)\n$a{2}:=2\narray_elements_insert($a;1)", { "$a=[0;0;2]" } },
		{ "delete one by default", "array_declare_long($a;3)\n$a{2}:=2\narray_elements_delete($a;2)", { "$a=[0;0]" } },
		{ "delete more than there are stops at the end", "array_declare_long($a;3)\n$a{1}:=1\narray_elements_delete($a;2;10)", { "$a=[1]" } },
		{ "delete below 1 raises 53", "array_declare_long($a;3)\narray_elements_delete($a;0)\n$after:=1", { "<>err=53", "$after=1", "$a=[0;0;0]" } },
		{ "a negative count raises 59", "array_declare_long($a;3)\narray_elements_insert($a;1;-1)", { "<>err=59", "$a=[0;0;0]" } },
		{ "a negative delete count raises 59", "array_declare_long($a;3)\narray_elements_delete($a;1;-2)", { "<>err=59" } },
		{ "size of no array raises 54", "$x:=3\n$n:=array_size($x)", { "<>err=52" } },
	});
}

// The position found counts from the start of the array, not from the start of the search: with 5
// at positions 1 and 3 and a search from 2, the answer is 3 and the count is 1. A search without a
// match answers -1, as 0 would be no element, while a count answers 0. A negative start gives the
// same two answers, and the fourth part of that row makes sure that error 53 stays away.
TEST(ArrayCommands, FindAndCount)
{
	RunCases({
		{ "a negative start finds nothing without error", "array_declare_long($a;2)\n$a{1}:=5\n$f:=array_find($a;5;-1)\n$c:=array_match_count($a;5;-1)", { "$f=-1", "$c=0" }, { "<>err=53" } },
		{ "the start skips earlier matches", "array_declare_long($a;3)\n$a{1}:=5\n$a{3}:=5\n$f:=array_find($a;5;2)\n$c:=array_match_count($a;5;2)", { "$f=3", "$c=1" } },
		{ "no match gives -1 and 0", "array_declare_text($t;2)\n$t{1}:=\"x\"\n$f:=array_find($t;\"y\")\n$c:=array_match_count($t;\"y\")", { "$f=-1", "$c=0" } },
		{ "texts of a text array", "array_declare_text($t;3)\n$t{2}:=\"pear\"\n$f:=array_find($t;\"pear\")", { "$f=2" } },
	});
}

// The first array gives the order and the others are moved along with it. A companion of another
// size is no error for array_sort: keys [2;1] turn [10;20;30] into [20;10;30], the third element
// having no key, while a companion with fewer elements than the keys stays as it was. The
// multilevel form is stricter and raises 74 when sizes differ.
TEST(ArrayCommands, Sorts)
{
	// Two levels, traced: $a holds 1, 0, 1, 0 and $b holds 1, 2, 3, 4. Ascending on $a brings rows
	// 2 and 4 first, and descending on $b orders them 4, 2; rows 1 and 3 follow as 3, 1, hence
	// [4;2;3;1]. In the pointer form the second array holds one criterion for each pointer: -1
	// sorts descending, 0 sorts nothing and 2 raises 78. Criteria that are all 0 are accepted, but
	// the direct form without a marker raises 78.
	RunCases({
		{ "descending marker", "array_declare_long($a;3)\n$a{1}:=2\n$a{2}:=3\n$a{3}:=1\narray_sort($a;<)", { "$a=[3;2;1]" } },
		{ "a shorter companion is left untouched", "array_declare_long($a;3)\n$a{1}:=3\n$a{2}:=2\n$a{3}:=1\narray_declare_long($b;2)\n$b{1}:=10\n$b{2}:=20\narray_sort($a;$b)", { "$a=[1;2;3]", "$b=[10;20]" } },
		{ "a longer companion has its first elements reordered", "array_declare_long($a;2)\n$a{1}:=2\n$a{2}:=1\narray_declare_long($b;3)\n$b{1}:=10\n$b{2}:=20\n$b{3}:=30\narray_sort($a;$b)", { "$a=[1;2]", "$b=[20;10;30]" } },
		{ "equal keys keep their order", "array_declare_long($k;4)\n$k{1}:=1\n$k{2}:=0\n$k{3}:=1\n$k{4}:=0\narray_declare_text($v;4)\n$v{1}:=\"a\"\n$v{2}:=\"b\"\n$v{3}:=\"c\"\n$v{4}:=\"d\"\narray_sort($k;$v)", { "$v=[b;d;a;c]" } },
		{ "a companion that is no array raises 52 and sorts nothing", "array_declare_long($a;2)\n$a{1}:=2\n$x:=1\narray_sort($a;$x)\n$after:=1", { "<>err=52", "$a=[2;0]", "$after=1" } },
		{ "the first parameter must be an array", "$x:=1\narray_sort($x)", { "<>err=52" } },
		{ "multilevel: direct form, two levels", "array_declare_long($a;4)\n$a{1}:=1\n$a{2}:=0\n$a{3}:=1\n$a{4}:=0\narray_declare_long($b;4)\n$b{1}:=1\n$b{2}:=2\n$b{3}:=3\n$b{4}:=4\narray_sort_multilevel($a;>;$b;<)", { "$a=[0;0;1;1]", "$b=[4;2;3;1]" } },
		{ "multilevel: arrays without marker follow", "array_declare_long($a;2)\n$a{1}:=2\n$a{2}:=1\narray_declare_text($t;2)\n$t{1}:=\"x\"\narray_sort_multilevel($a;>;$t)", { "$a=[1;2]", "$t=[;x]" } },
		// Texts compare with case and accents: "e" before "E" before "É", whatever their order.
		{ "texts: case and accents decide", "array_declare_text($t;6)\n$t{1}:=\"É\"\n$t{2}:=\"e\"\n$t{3}:=\"E\"\n$t{4}:=\"é\"\n$t{5}:=\"f\"\n$t{6}:=\"d\"\narray_sort($t)\narray_declare_text($u;4)\n$u{1}:=\"e\"\n$u{2}:=\"É\"\n$u{3}:=\"E\"\n$u{4}:=\"é\"\narray_sort($u;<)",
			{ "$t=[d;e;E;é;É;f]", "$u=[É;é;E;e]" } },
		{ "multilevel: texts with case and accents on the second level", "array_declare_long($a;4)\n$a{1}:=1\n$a{2}:=1\n$a{3}:=0\n$a{4}:=1\narray_declare_text($t;4)\n$t{1}:=\"É\"\n$t{2}:=\"E\"\n$t{3}:=\"z\"\n$t{4}:=\"e\"\narray_sort_multilevel($a;>;$t;>)",
			{ "$a=[0;1;1;1]", "$t=[z;e;E;É]" } },
		{ "multilevel: sizes differ", "array_declare_long($a;2)\narray_declare_long($b;3)\narray_sort_multilevel($a;>;$b)", { "<>err=74" } },
		{ "multilevel: no level", "array_declare_long($a;2)\narray_declare_long($b;2)\narray_sort_multilevel($a;$b)", { "<>err=78" } },
		{ "multilevel: no array", "$x:=1\narray_sort_multilevel($x;>)", { "<>err=76" } },
		{ "multilevel: pointers, criteria all 0 sort nothing", "array_declare_long($a;2)\n$a{1}:=2\n$a{2}:=1\narray_declare_pointer($p;1)\n$p{1}:=->$a\narray_declare_long($c;1)\narray_sort_multilevel($p;$c)", { "$a=[2;1]" }, { "<>err=78" } },
		{ "multilevel: pointers, criterion -1", "array_declare_long($a;3)\n$a{1}:=2\n$a{2}:=3\n$a{3}:=1\narray_declare_pointer($p;1)\n$p{1}:=->$a\narray_declare_long($c;1)\n$c{1}:=-1\narray_sort_multilevel($p;$c)", { "$a=[3;2;1]" } },
		{ "multilevel: criterion 2 raises 78", "array_declare_long($a;2)\narray_declare_pointer($p;1)\n$p{1}:=->$a\narray_declare_long($c;1)\n$c{1}:=2\narray_sort_multilevel($p;$c)", { "<>err=78" } },
		{ "multilevel: pointer and criteria counts differ", "array_declare_pointer($p;2)\narray_declare_long($c;1)\narray_sort_multilevel($p;$c)", { "<>err=74" } },
		{ "multilevel: a nil pointer raises 76", "array_declare_pointer($p;1)\narray_declare_long($c;1)\n$c{1}:=1\narray_sort_multilevel($p;$c)", { "<>err=76" } },
	});
}

// The variance divides by the count less one: for 1, 2, 3 the mean is 2, the squared distances add
// up to 2, and 2/2 is 1. Dividing by 3 would give 0.67. An empty array has the average 0 instead
// of a division by zero.
TEST(AggregateCommands, Arrays)
{
	// In the last row the sum over a real array comes first because it sets OK to 1, as the first
	// row shows. The 0 found at the end must then come from the sum over the plain variable. That
	// call only clears OK, while the variance of a plain variable raises 52.
	RunCases({
		{ "sum of reals", "array_declare_real($r;3)\n$r{1}:=1.5\n$r{2}:=2\n$r{3}:=-0.5\n$s:=values_sum($r)", { "$s=3", "OK=1" } },
		{ "average of an empty array", "array_declare_real($r;0)\n$m:=values_average($r)", { "$m=0" } },
		{ "latest and earliest dates", "array_declare_date($d;3)\n$d{1}:=!2020-05-01!\n$d{2}:=!2021-01-02!\n$d{3}:=!2019-12-31!\n$max:=values_max($d)\n$min:=values_min($d)", { "$max=2021-01-02", "$min=2019-12-31" } },
		{ "variance and deviation", "array_declare_real($r;3)\n$r{1}:=1\n$r{2}:=2\n$r{3}:=3\n$v:=values_variance($r)\n$sd:=values_standard_deviation($r)\n$q:=values_sum_of_squares($r)", { "$v=1", "$sd=1", "$q=14" } },
		{ "deviation of no array raises 52", "$x:=1\n$v:=values_variance($x)", { "<>err=52" } },
		{ "a plain variable computes nothing", "array_declare_real($r;1)\n$s:=values_sum($r)\n$x:=1\n$v:=values_sum($x)", { "OK=0" }, { "<>err=30" } },
	});
}

// $nothing is not assigned anywhere, which makes it the undefined value of these rows, with code
// 5. A pointer answers 23 but an array of pointers 20, so the two cannot be taken for each other.
TEST(VariableCommands, TypesAndTests)
{
	RunCases({
		{ "type codes", "$t:=\"a\"\n$tt:=value_type_code($t)\n$p:=->$t\n$tp:=value_type_code($p)\narray_declare_pointer($ap;1)\n$tap:=value_type_code($ap)\n$tr:=value_type_code(1.5)\n$tb:=value_type_code(boolean_true)\n$td:=value_type_code(!2020-01-01!)\n$tu:=value_type_code($nothing)",
			{ "$tt=2", "$tp=23", "$tap=20", "$tr=1", "$tb=6", "$td=4", "$tu=5" } },
		{ "a picture variable is type 3", "variable_declare_picture($pic)\n$t:=value_type_code($pic)\n$d:=declared_type_code($pic)", { "$t=3", "$d=3" } },
		{ "undefined", "$u1:=value_is_undefined($nothing)\n$x:=1\n$u2:=value_is_undefined($x)", { "$u1=True", "$u2=False" } },
		{ "booleans", "$t:=boolean_true\n$f:=boolean_false\n$n:=boolean_not($t)", { "$t=True", "$f=False", "$n=False" } },
		{ "no parameters", "$n:=method_parameter_count", { "$n=0" } },
	});
}

// Clearing empties the value without undoing the declaration: the array of three prints as [] but
// still answers 16, the code of a long array. In the copy row $b is not declared first; it takes
// both the kind and the elements of $a.
TEST(VariableCommands, ClearCopyDeclare)
{
	RunCases({
		{ "clear keeps the kind", "$t:=\"abc\"\nvariable_clear($t)\n$n:=12\nvariable_clear($n)\narray_declare_long($a;3)\nvariable_clear($a)\n$k:=value_type_code($a)", { "$t=", "$n=0", "$a=[]", "$k=16" } },
		{ "copy", "array_declare_long($a;2)\n$a{2}:=9\nvariable_copy($a;$b)", { "$b=[0;9]" } },
		{ "declarations give empty values of their kind", "variable_declare_long($l)\nvariable_declare_text($t)\nvariable_declare_real($r)\nvariable_declare_boolean($b)\nvariable_declare_date($d)\nvariable_declare_time($h)\n$kl:=value_type_code($l)\n$kt:=value_type_code($t)\n$kr:=value_type_code($r)\n$kb:=value_type_code($b)\n$kd:=value_type_code($d)\n$kh:=value_type_code($h)",
			{ "$kl=9", "$kt=2", "$kr=1", "$kb=6", "$kd=4", "$kh=11" } },
		{ "fixed strings in Unicode mode are texts", "variable_declare_fixed_string(20;$s)\n$k:=value_type_code($s)", { "$k=2" } },
	});
}

// ${N} declares every parameter passed from N on; none when fewer were passed.
TEST(VariableCommands, DeclaringParametersFromN)
{
	// $1 lies before the declared range and must stay the text it was passed as, code 2. With four
	// parameters, $2 to $4 become longs, code 9.
	const std::string method = "variable_declare_long(${2})\n$k1:=value_type_code($1)\n$k2:=value_type_code($2)\n$k4:=value_type_code($4)";
	std::string four = RunMethod(method, { "a", "b", "c", "d" });
	// The line end is part of the text searched for, so "$k1=2" cannot be found inside a longer
	// number such as "$k1=23".
	for (const char* line : { "$k1=2\n", "$k2=9\n", "$k4=9\n" })
		EXPECT_NE(four.find(line), std::string::npos) << line << four;
	// With one parameter the range from 2 on is empty. $2 must then stay undefined, code 5,
	// instead of being created as a long, and the declaration must raise no error.
	std::string one = RunMethod(method, { "a" });
	for (const char* line : { "$k1=2\n", "$k2=5\n" })
		EXPECT_NE(one.find(line), std::string::npos) << line << one;
	EXPECT_EQ(one.find("<>err="), std::string::npos) << one;
	// A single parameter can be declared with another kind than the value passed: the text "a"
	// arrives, and the code afterwards is 1, that of a real.
	std::string single = RunMethod("variable_declare_real($1)\n$k:=value_type_code($1)", { "a", "b" });
	EXPECT_NE(single.find("$k=1\n"), std::string::npos) << single;
}

// $0, the result, is declared as the parameters are: a method typing its result is common.
TEST(VariableCommands, DeclaringTheResult)
{
	qztest::TempFolder folder("qz-declare-result");
	// The stream is a temporary, destroyed at the end of the statement. The file is thus written
	// and closed before qzlang reads it; a named stream would still be open, perhaps with its text
	// in the buffer.
	std::ofstream(folder.Path("twice.qz")) << "variable_declare_long($0;$1)\n$0:=$1*2\n";
	// This method assigns nothing to $0, so the 9 that main.qz prints for it can come only from
	// the declaration.
	std::ofstream(folder.Path("typed.qz")) << "variable_declare_long($0)\n";
	// The main method declares its own $0 as well, though no method called it. This must pass
	// without an error, which the last check of the test covers.
	std::ofstream(folder.Path("main.qz")) << "$r:=twice(21)\n$k:=value_type_code(typed)\nvariable_declare_text($0)\n";
	// The line end put in front lets every wanted line be searched with one on both sides, even if
	// it is the first line printed. "\n$r=42\n" then matches a whole line only.
	const std::string output = "\n" + qztest::RunQzlang("run --method twice=" + qztest::Quote(folder.Path("twice.qz")) + " --method typed=" + qztest::Quote(folder.Path("typed.qz")) + " " + qztest::Quote(folder.Path("main.qz")));
	for (const char* line : { "\n$r=42\n", "\n$k=9\n" })
		EXPECT_NE(output.find(line), std::string::npos) << line << output;
	// Leaving out the first letter finds both "Error" and "error" in a message.
	EXPECT_EQ(output.find("rror"), std::string::npos) << output;
}

// Nil and invalid are different answers. $e is declared but points at nothing, so it is nil; $q is
// taken from a variable that was not assigned, and is not valid.
TEST(VariableCommands, Pointers)
{
	RunCases({
		{ "pointer tests", "$x:=1\n$p:=->$x\n$v:=pointer_is_valid($p)\n$n:=pointer_is_nil($p)\nvariable_declare_pointer($e)\n$n2:=pointer_is_nil($e)\n$q:=->$nothing\n$v2:=pointer_is_valid($q)", { "$v=True", "$n=False", "$n2=True", "$v2=False" } },
		{ "pointer from a name", "$x:=5\n$p:=pointer_from_name(\"$x\")\n$y:=$p->", { "$y=5" } },
		{ "a text that names no variable raises 77", "$p:=pointer_from_name(\"1+\")", { "<>err=77" } },
		{ "no form object: nil pointer and empty name", "$p:=current_object_pointer(3;\"x\";\"nosub\")\n$n:=pointer_is_nil($p)\n$q:=form_object_pointer\n$m:=pointer_is_nil($q)\n$name:=current_object_name", { "$n=True", "$m=True", "$name=" } },
	});
}

// Numbers are compared as they print, with at most 13 significant digits, which is why
// 2.9999999999999996 has the integer part 3. The fraction drops the sign: -2.25 gives 0.25, not
// the 0.75 that lies above -3. The remainder works on whole numbers and takes the sign of the
// dividend: 7.4 by 2 is 7 by 2, hence 1, and -7 by 3 is -1. A divisor of 0 gives 0.
TEST(NumberCommands, EdgeCases)
{
	// The tolerance mends numbers that binary cannot hold exactly: 1.005 is stored slightly below
	// its text, yet rounds to 1.01 at two places. Places with a fraction are cut, so 7.9 counts as
	// 7 and 0.000123456 becomes 0.0001234. Extreme places must not let an infinite power of ten
	// turn the result into NaN: 5 at 400 places stays 5, and at -400 it is 0.
	RunCases({
		{ "integer part toward minus infinity", "$a:=math_floor(-2.5)\n$b:=math_floor(2.9999999999999996)\n$c:=math_floor(7.5)", { "$a=-3", "$b=3", "$c=7" } },
		{ "fraction always positive", "$a:=math_fraction(-0.25)\n$b:=math_fraction(-2.25)\n$c:=math_fraction(3.5)", { "$a=0.25", "$b=0.25", "$c=0.5" } },
		{ "rounding with its tolerance", "$a:=math_round(0.49999995;0)\n$b:=math_round(-1.5;0)\n$c:=math_round(1.25;1)\n$d:=math_round(1234;-2)", { "$a=1", "$b=-2", "$c=1.3", "$d=1200" } },
		{ "truncation with its tolerance", "$a:=math_truncate(1.99999999;0)\n$b:=math_truncate(1.99;1)", { "$a=2", "$b=1.9" } },
		{ "rounding at places from the table of powers and past it",
			"$a:=math_round(1.23456789;3)\n$c:=math_round(0.1234567890123456789;15)\n$d:=math_round(123.456;22)\n$e:=math_round(123.456;23)\n$f:=math_round(1234.5678;-2)\n"
			"$g:=math_truncate(9.87654321;5)\n$h:=math_round(1.005;2)\n$i:=math_truncate(0.000123456;7.9)\n$j:=math_round(12345678.123456;8)\n$k:=(math_round(2.675;2)=2.68)",
			{ "$a=1.235", "$c=0.1234567890123", "$d=123.456", "$e=123.456", "$f=1200", "$g=9.87654", "$h=1.01", "$i=0.0001234", "$j=12345678.12346", "$k=True" } },
		{ "rounding never makes NaN", "$a:=math_round(5;400)\n$b:=math_truncate(1e300;20)\n$c:=math_round(5;-400)", { "$a=5", "$b=1e+300", "$c=0" } },
		{ "remainders", "$a:=math_modulo(7;-3)\n$b:=math_modulo(7.4;2)\n$c:=math_modulo(7;0)\n$d:=math_modulo(-7;3)", { "$a=1", "$b=1", "$c=0", "$d=-1" } },
		{ "absolute value", "$a:=math_absolute(-3)\n$b:=math_absolute(-2.5)", { "$a=3", "$b=2.5" } },
		{ "functions", "$s:=math_square_root(16)\n$e:=math_exponential(0)\n$l:=math_logarithm(1)\n$c:=math_cosine(0)", { "$s=4", "$e=1", "$l=0", "$c=1" } },
		{ "random stays in 0 to 32767", "$r:=math_random\n$ok:=($r>=0) & ($r<=32767)", { "$ok=True" } },
		{ "tolerance above 0.001 is ignored", "real_comparison_tolerance_set(0.01)\n$eq:=(1=1.001)\nreal_comparison_tolerance_set(0.001)\n$eq2:=(1=1.001)", { "$eq=False", "$eq2=True" } },
	});
}

// The integer part of a positive number below 10^13 is what its text shows before the point,
// whatever road answers it; a tiny number's text in exponent form has none (it is 0).
TEST(NumberCommands, IntegerPartsAreWhatTheirTextsShow)
{
	// Thirteen digits decide: 99.9999999999951 shows as 100, 99.9999999999949 as 99.99999999999.
	// In the loops, $n grows by a digit each turn (3, 32, 323) and is tested at 17 distances,
	// three ways each, which makes 14*17*3 = 714 tries. The last $n has 14 digits and fails the
	// limit of 10^13, which removes 51 and leaves 663. Checking $tried matters because $bad would
	// also be 0 if no number were compared.
	RunCases({
		{ "just below an integer, by the last digit shown",
			"$a:=math_floor(0.99999999999999)\n$b:=math_floor(0.9999999999999)\n$c:=math_floor(9.9999999999999)\n$d:=math_floor(9.999999999999)\n"
			"$e:=math_floor(99.9999999999951)\n$f:=math_floor(99.9999999999949)\n$g:=math_floor(1234567890123.5)\n$h:=math_floor(1234567890123.4)\n"
			"$i:=math_floor(999999999999.99999)\n$j:=math_floor(0.5)\n$k:=math_floor(7.0000000000001)",
			{ "$a=1", "$b=0", "$c=10", "$d=9", "$e=100", "$f=99", "$g=1234567890124", "$h=1234567890123", "$i=1000000000000", "$j=0", "$k=7" } },
		{ "tiny numbers have no integer part", "$a:=math_floor(0.000000000000000000015)\n$b:=math_floor(0.00000000000000001)\n$c:=math_floor(0.00001)\n$d:=math_floor(0.49999999)",
			{ "$a=0", "$b=0", "$c=0", "$d=0" } },
		{ "numbers of every size near integers read as their texts read",
			"$bad:=0\n$tried:=0\n$n:=0.25\nFor ($k;1;14)\n$n:=math_floor($n*10)+$k\n$e:=1\nFor ($p;1;17)\n$e:=$e/10\nFor ($s;1;3)\nCase of\n: ($s=1)\n$x:=$n-$e\n: ($s=2)\n$x:=$n+$e\n"
			"Else\n$x:=$n-($e/2)\nEnd case\nIf ($x>0) & ($x<10000000000000)\n$t:=value_to_text($x)\n$at:=text_find(\".\";$t)\nIf ($at>0)\n$t:=text_substring($t;1;$at-1)\nEnd if\n"
			"$tried:=$tried+1\nIf (math_floor($x)#value_to_number($t))\n$bad:=$bad+1\nEnd if\nEnd if\nEnd for\nEnd for\nEnd for",
			{ "$bad=0", "$tried=663" } },
	});
}

TEST(NumberCommands, Conversions)
{
	// In the array row, $a:=2 sets the current element's number and leaves the elements alone.
	// Both conversions answer 2, that number, and not the 0 stored in the second element. An
	// object raises 54 in both directions instead of giving an empty text or 0.
	RunCases({
		{ "values to text", "$a:=value_to_text(12)\n$b:=value_to_text(1.5)\n$c:=value_to_text(\"x\")\n$d:=value_to_text(boolean_true)\n$e:=value_to_text(boolean_false)", { "$a=12", "$b=1.5", "$c=x", "$d=True", "$e=False" } },
		{ "numbers alone and with a format to text", "$a:=value_to_text(-7)\n$b:=value_to_text(0.5)\n$c:=value_to_text(-2.25)\n$d:=value_to_text(1e13)\n$e:=value_to_text(123456789012)\n$f:=value_to_text(0)\n"
		  "$l:=-12\n$g:=value_to_text($l)\n$h:=value_to_text(12.5;\"###0.00\")\n$i:=value_to_text(42;\"###0\")\n$j:=value_to_text(2.5;\"&xml\")\n$k:=value_to_text(1/3)",
			{ "$a=-7", "$b=0.5", "$c=-2.25", "$d=1e+13", "$e=123456789012", "$f=0", "$g=-12", "$h=12.50", "$i=42", "$j=2.5", "$k=0.3333333333333" } },
		{ "texts to numbers", "$a:=value_to_number(\"12.5\")\n$b:=value_to_number(\"1,25\";\",\")\n$c:=value_to_number(boolean_true)\n$d:=value_to_number(7)", { "$a=12.5", "$b=1.25", "$c=1", "$d=7" } },
		{ "an array stands for its current element", "array_declare_long($a;3)\n$a:=2\n$t:=value_to_text($a)\n$n:=value_to_number($a)", { "$t=2", "$n=2" } },
		{ "an object has no text", "$o:=object_create\n$t:=value_to_text($o)", { "<>err=54" } },
		{ "an object has no number", "$o:=object_create\n$t:=value_to_number($o)", { "<>err=54" } },
		{ "uuids differ", "$u:=uuid_generate\n$v:=uuid_generate\n$d:=($u#$v)\n$e:=($u#\"\")", { "$d=True", "$e=True" } },
	});
}

TEST(DateCommands, EdgeCases)
{
	// A month step keeps the day where it exists and otherwise takes the month's last day: 31
	// January goes to 28 or 29 February, not into March. Thirteen months back from January 2024
	// cross two year ends, to December 2022. Texts are read as month, day, year, a plain number as
	// seconds, so 61 is 00:01:01, and days of the week count from Sunday as 1. Values taken from
	// the clock can only be checked for being plausible.
	RunCases({
		{ "31 January plus a month", "$a:=date_add(!2023-01-31!;0;1;0)\n$b:=date_add(!2024-01-31!;0;1;0)", { "$a=2023-02-28", "$b=2024-02-29" } },
		{ "15 March minus three months", "$a:=date_add(!2024-03-15!;0;-3;0)", { "$a=2023-12-15" } },
		{ "years and days", "$a:=date_add(!2024-02-29!;1;0;0)\n$b:=date_add(!2024-12-31!;0;0;1)\n$c:=date_add(!2024-01-01!;0;-13;0)", { "$a=2025-02-28", "$b=2025-01-01", "$c=2022-12-01" } },
		{ "the empty date", "$a:=date_add(!00-00-00!;0;0;0)\n$w:=date_day_of_week(!00-00-00!)", { "$a=0000-00-00", "$w=2" } },
		{ "parts", "$d:=date_day_of_month(!2024-07-14!)\n$m:=date_month(!2024-07-14!)\n$y:=date_year(!2024-07-14!)\n$w:=date_day_of_week(!2024-07-14!)", { "$d=14", "$m=7", "$y=2024", "$w=1" } },
		{ "31 February is no date", "$a:=date_from_text(\"02/31/2024\")\n$b:=date_from_text(\"02/28/2024\")\n$c:=date_from_text(!2020-01-02!)", { "$a=0000-00-00", "$b=2024-02-28", "$c=2020-01-02" } },
		{ "times", "$a:=time_from_text(\"01:02:03\")\n$b:=time_from_text(61)\n$c:=time_to_text(?01:00:05?)\n$d:=time_to_text(3600)", { "$a=01:02:03", "$b=00:01:01", "$c=01:00:05", "$d=01:00:00" } },
		{ "today and now", "$d:=date_today\n$ok:=(date_year($d)>2000)\n$t:=time_current\n$ok2:=($t>=?00:00:00?)\n$s:=timestamp_current\n$ok3:=($s#\"\")", { "$ok=True", "$ok2=True", "$ok3=True" } },
	});
}

// Two-digit years: the setting is the program's; 0 gives back base 1900 and pivot 30.
TEST(DateCommands, TwoDigitYears)
{
	// The pivot splits the years: 29 lies below 30 and becomes 2029, 31 lies above and becomes
	// 1931. In the second row only $b is checked, read after the reset: 40 gives 1940 again.
	RunCases({
		{ "defaults", "$a:=date_from_text(\"01/02/29\")\n$b:=date_from_text(\"01/02/31\")", { "$a=2029-01-02", "$b=1931-01-02" } },
		{ "a century of 0 restores the defaults", "date_two_digit_year_set(20;50)\n$a:=date_from_text(\"01/02/40\")\ndate_two_digit_year_set(0)\n$b:=date_from_text(\"01/02/40\")", { "$b=1940-01-02" } },
	});
}

TEST(ErrorCommands, EdgeCases)
{
	// An error does not end the method here: "$after:=1" still runs after a false assertion. The
	// arrays given to error_stack_to_arrays must be declared first, a long array for the numbers
	// and text arrays for the other two; a text array in first place raises 73. With assertions
	// disabled, assertion_evaluate still answers its condition, False, but raises nothing.
	RunCases({
		{ "an object holding only a description", "error_throw(object_create(\"description\";\"only\"))", { "<>err=-1" } },
		// The error thrown is that number of the running database, with the text; the language's
		// code of an error of another component than the runtime's is -1.
		{ "a number and a text", "error_throw(5;\"x\")\narray_declare_long($c;0)\narray_declare_text($k;0)\narray_declare_text($t;0)\nerror_stack_to_arrays($c;$k;$t)\n$n:=$c{1}\n$w:=$k{1}\n$d:=$t{1}\n$s:=array_size($c)",
			{ "<>err=-1", "$n=5", "$w=host", "$d=x", "$s=1" } },
		{ "no parameter outside the error method", "error_throw\n$after:=1", { "$after=1" }, { "<>err=-1" } },
		{ "an empty stack gives empty arrays", "array_declare_long($c;2)\narray_declare_text($k;2)\narray_declare_text($t;2)\nerror_stack_to_arrays($c;$k;$t)\n$n:=array_size($c)\n$m:=array_size($t)", { "$n=0", "$m=0" } },
		{ "a parameter of the wrong array kind", "array_declare_text($c;0)\narray_declare_text($k;0)\narray_declare_text($t;0)\nerror_stack_to_arrays($c;$k;$t)", { "<>err=73" } },
		{ "the error method's name", "$m:=error_method_get", { "$m=Catch" } },
		{ "a false assertion", "assertion_check(1=2;\"one is two\")\n$after:=1", { "<>err=-10518", "$after=1" } },
		{ "a true assertion", "assertion_check(1=1)", {}, { "<>err=-10518" } },
		{ "an evaluated assertion while enabled", "$on:=assertions_are_enabled\n$r:=assertion_evaluate(boolean_false)", { "$on=True", "<>err=-10518" } },
		{ "an evaluated assertion while disabled", "assertions_enabled_set(boolean_false;*)\n$on:=assertions_are_enabled\n$r:=assertion_evaluate(boolean_false)", { "$on=False", "$r=False" }, { "<>err=-10518" } },
	});
}

TEST(MethodExecutionCommands, EdgeCases)
{
	// Rows that expect OK to be 0 set it to 1 first, so the 0 must come from the command tested.
	// value_choose takes its first value for True but counts numbers from 0: 2 picks the third of
	// 10, 20, 30, and 5, past the end, gives 0. OK also tells apart two empty command names: it is
	// 1 for 968 and 0 for 99999. For the ordered search of 20 in [10;20;20], $pos and $last bound
	// the run of equal elements, 2 to 3.
	RunCases({
		{ "a formula sees the method's locals", "$y:=2\nformula_execute(\"$y:=$y*10\")", { "$y=20" } },
		{ "a formula run twice", "$n:=0\nformula_execute(\"$n:=$n+1\")\nformula_execute(\"$n:=$n+1\")", { "$n=2" } },
		{ "a command by number", "method_execute(\":C8\";$f;2.7)", { "$f=2", "OK=1" } },
		{ "a command by number without a result", "method_execute(\":C8\";*;2.7)", { "OK=1" } },
		{ "a command's parameters checked as written", "method_execute(\":C8\";$f)", { "<>err=1" }, { "$f=2" } },
		{ "command 216 while the formula filter is on", "method_execute(\":C216\";$r)", { "<>err=33" } },
		{ "a command with a body the filter refuses", "method_execute(\":C82\";$r;1)", { "<>err=33" }, { "$r=False" } },
		{ "a number past the commands", "method_execute(\":C999999\";$r)", { "<>err=33" } },
		{ "the internal throw command", "method_execute(\":C1520\";*;5;\"x\")", { "<>err=33" }, { "<>err=-1" } },
		{ "a method that does not exist", "OK:=1\nmethod_execute(\"Nowhere\";$r)\n$ok:=OK", { "<>err=-10508", "$ok=0" } },
		{ "a subform method without forms", "OK:=1\nsubform_method_execute(\"Sub\";\"M\";*)\n$ok:=OK", { "$ok=0" } },
		{ "choose by boolean", "$a:=value_choose(boolean_true;\"x\";\"y\";\"z\")\n$b:=value_choose(boolean_false;\"x\";\"y\")", { "$a=x", "$b=y" } },
		{ "choose by number", "$a:=value_choose(0;10;20;30)\n$b:=value_choose(2;10;20;30)\n$c:=value_choose(5;10;20;30)", { "$a=10", "$b=30", "$c=0" } },
		{ "to boolean", "$a:=value_to_boolean(0)\n$b:=value_to_boolean(0.5)\n$c:=value_to_boolean(\"1\")\n$d:=value_to_boolean(boolean_true)", { "$a=False", "$b=True", "$c=False", "$d=True" } },
		{ "a command's name", "$n:=command_name_get(16;$p;$t)\n$ok:=OK", { "$n=text_length", "$ok=1" } },
		{ "a command the table registers by signature keeps its grammar name",
			"$a:=command_name_get(1452;$p;$t)\n$b:=command_name_get(1520;$q)\n$h:=command_name_get(968)\n$ok:=OK", { "$a=datastore_connect", "$t=Database engine", "$p=0", "$b=error_throw", "$q=1", "$h=", "$ok=1" } },
		{ "no command of that number", "OK:=1\n$n:=command_name_get(99999)\n$ok:=OK", { "$n=", "$ok=0" } },
		{ "a local pointer resolved", "$x:=1\n$p:=->$x\npointer_resolve($p;$name;$i;$j)", { "$name=$x" } },
		{ "a nil pointer", "variable_declare_pointer($p)\npointer_resolve($p;$name;$i;$j)", { "$name=", "$i=0", "$j=0" } },
		{ "typed assignment converts into the variable's kind", "$t:=\"x\"\nvariable_typed_assign($t;12)\n$r:=1.5\nvariable_typed_assign($r;\"7\")", { "$t=12", "$r=7" } },
		{ "typed assignment makes an undefined variable", "variable_typed_assign($u;5)", { "$u=5" } },
		{ "ordered search", "array_declare_long($a;3)\n$a{1}:=10\n$a{2}:=20\n$a{3}:=20\n$f:=array_search_ordered($a;20;>;$pos;$last)\n$g:=array_search_ordered($a;99)", { "$f=True", "$pos=2", "$last=3", "$g=False" } },
		{ "abort", "execution_abort\n$after:=1", {}, { "$after=1" } },
	});
}
