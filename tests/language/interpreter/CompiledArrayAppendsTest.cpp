// Arrays appended to at the count array_size reads (alone or with a number constant added or
// taken), over every kind of array, the array's kind or existence changing between runs of the
// same line, run by qzlang compiled and through the walk: the same variables, kinds, errors
// (noted by an error method with their line, or stopping the method) and statuses.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// The counts of the forms array_size is read in at once, and of forms next to them that the
// number path reads, as an edit's position and as an index.
TEST(CompiledArrayAppends, CountsReadAsPositionsAndIndexes)
{
	const std::string declare = "array_declare_long($a;4)\nFor ($i;1;4)\n$a{$i}:=$i*10\nEnd for\n$k:=2\n";
	auto method = [&](const std::string& inForm) {
		return declare + "For ($t;1;3)\narray_elements_insert($a;" + inForm + ")\nEnd for\n$n:=array_size($a)\n$v:=$a{" + inForm + "}\n$s:=\"\"\nFor ($i;0;array_size($a))\n$s:=$s+value_to_text($a{$i})+\",\"\nEnd for\n";
	};
	std::vector<std::string> texts;
	for (const char* form : { "array_size($a)", "array_size($a)+1", "array_size($a)-1", "array_size($a)+0.5", "array_size($a)-2.5", "array_size($a)+-1", "array_size($a)-0",
			 "array_size($a)*1", "array_size($a)/2", "1+array_size($a)", "array_size($a)+$k", "array_size($a)+array_size($a)", "array_size($a)%3", "array_size($a)-99" })
		texts.push_back(method(form));
	std::vector<EdgeCase> cases;
	for (const std::string& text : texts)
		cases.push_back({ text.c_str(), {} });
	cases[0].fLines = { "$n=7", "$s=0,10,20,30,0,0,0,40," };
	cases[1].fLines = { "$n=7", "$s=0,10,20,30,40,0,0,0," };
	ExpectWalkAndCompiledAgree("qz_compiled_appends_counts", cases);
}

// Appends at the end, one at a time past the room a growth left and inside it, over every kind
// of array; text elements appended come back empty, then hold what was stored.
TEST(CompiledArrayAppends, EveryKindGrownAtItsEnd)
{
	const std::vector<std::string> declares = { "array_declare_text($a;0)", "array_declare_long($a;0)", "array_declare_real($a;0)", "array_declare_integer($a;0)",
		"array_declare_boolean($a;0)", "array_declare_date($a;0)", "array_declare_time($a;0)", "array_declare_object($a;0)", "array_declare_pointer($a;0)", "array_declare_text($a;3)\n$a{3}:=\"kept\"" };
	std::vector<std::string> texts;
	for (const std::string& declare : declares)
		texts.push_back(declare + "\nFor ($i;1;300)\narray_elements_insert($a;array_size($a)+1)\n$e:=value_type_code($a{array_size($a)})\nEnd for\n$n:=array_size($a)\n$k:=value_type_code($a)\n$l:=$a{array_size($a)}\n");
	texts.push_back("array_declare_text($a;0)\n$was:=0\nFor ($i;1;200)\narray_elements_insert($a;array_size($a)+1)\n$was:=$was+text_length($a{array_size($a)})\n$a{array_size($a)}:=value_to_text($i)\nEnd for\n$f:=$a{1}\n$l:=$a{200}\n$m:=$a{137}\n");
	// Appended at the end with a count, and by a position far past the end (at the end).
	texts.push_back("array_declare_text($a;1)\n$a{1}:=\"x\"\narray_elements_insert($a;array_size($a)+1;3)\narray_elements_insert($a;array_size($a)+50)\n$a{array_size($a)}:=\"z\"\n$n:=array_size($a)\n$s:=\"\"\nFor ($i;1;array_size($a))\n$s:=$s+$a{$i}+\",\"\nEnd for\n");
	std::vector<EdgeCase> cases;
	for (const std::string& text : texts)
		cases.push_back({ text.c_str(), {} });
	cases[0].fLines = { "$n=300", "$l=" };
	cases[declares.size()].fLines = { "$was=0", "$f=1", "$l=200", "$m=137" };
	cases[declares.size() + 1].fLines = { "$n=5", "$s=x,,,,z," };
	ExpectWalkAndCompiledAgree("qz_compiled_appends_kinds", cases);
}

// The same lines run over an array of another kind, a variable that is no array and one that
// does not exist, turn by turn: errors noted with their line by the error method, and, without
// one, the first error stopping the method.
TEST(CompiledArrayAppends, ArraysThatChangeBetweenRuns)
{
	const std::string turns = "For ($t;1;7)\nCase of\n: ($t%7=1)\narray_declare_text($a;2)\n: ($t%7=2)\narray_declare_real($a;1)\n: ($t%7=3)\n$a:=\"no array\"\n: ($t%7=4)\nvariable_clear($a)\n: ($t%7=5)\narray_declare_boolean($a;0)\n: ($t%7=6)\n$a:=12\nElse\narray_declare_long($a;3)\nEnd case\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$t\n$c:=$c+value_to_text(array_size($a))+\",\"\nEnd for\n";
	ExpectWalkAndCompiledAgree("qz_compiled_appends_changing", { { turns.c_str(), {} },
		{ "array_declare_long($a;2)\narray_elements_insert($a;array_size($a)+1;-1)\narray_elements_insert($a;array_size($a)-9)\n$n:=array_size($a)\n$v:=$a{array_size($a)+1}\n$w:=$a{array_size($a)-5}\n$after:=1\n", { "$n=2", "$after=1" } } });
	ExpectSameListingBothWays("qz_compiled_appends_stops", "s",
		{ turns, "array_declare_text($a;1)\n$a{array_size($a)+1}:=\"v\"\n$after:=1\n", "$a:=3\narray_elements_insert($a;array_size($a)+1)\n$after:=1\n" });
}

// Filled, cut back by deletions at the end (the array shrunk), then appended to again at the
// count (grown, then inside the room a growth left): each element appended reads as the kind's
// empty value before it is stored; a text taken from an element before its deletion keeps its
// characters.
TEST(CompiledArrayAppends, AppendsAfterDeletionsAtTheEnd)
{
	struct Kind {
		const char* fDeclare;
		const char* fValue; // stored at $i
		std::vector<std::string> fLines;
	};
	const std::vector<Kind> kinds = {
		{ "array_declare_text", "\"t\"+value_to_text($i*7)", { "$was=,,,,,,,,", "$kept=t35", "$n=12", "$l=t84" } },
		{ "array_declare_long", "$i*7+1", { "$was=0,0,0,0,0,0,0,0,", "$n=12", "$l=85" } },
		{ "array_declare_real", "$i*7+0.5", { "$was=0,0,0,0,0,0,0,0,", "$n=12", "$l=84.5" } },
		{ "array_declare_integer", "$i*7-3", { "$was=0,0,0,0,0,0,0,0,", "$n=12", "$l=81" } },
	};
	std::vector<std::string> texts;
	for (const Kind& kind : kinds)
		texts.push_back(std::string(kind.fDeclare) + "($a;0)\nFor ($i;1;12)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=" + kind.fValue
			+ "\nEnd for\n$kept:=$a{5}\nFor ($i;1;8)\narray_elements_delete($a;array_size($a))\nEnd for\n$was:=\"\"\nFor ($i;5;12)\narray_elements_insert($a;array_size($a)+1)\n$was:=$was+value_to_text($a{array_size($a)})+\",\"\n$a{array_size($a)}:="
			+ kind.fValue + "\nEnd for\n$n:=array_size($a)\n$l:=$a{array_size($a)}\n");
	std::vector<EdgeCase> cases;
	for (size_t i = 0; i < kinds.size(); ++i)
		cases.push_back({ texts[i].c_str(), kinds[i].fLines });
	ExpectWalkAndCompiledAgree("qz_compiled_appends_room", cases);
}

// A text stored at the count shares its characters with the variable it came from: the
// variable changed after, the element and a third holder keep theirs; the element replaced,
// the variable keeps its own. A declared text variable, and a process array.
TEST(CompiledArrayAppends, TextsStoredAtTheCountStayApartFromTheirHolders)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text($a;0)\n$w:=\"x\"\nFor ($i;1;5)\n$w:=$w+\"y\"\n$other:=$w\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w\n$w:=$w+\"!\"\n$a{array_size($a)}:=$a{array_size($a)}+\"-\"\nEnd for\n$s:=$a{1}+\",\"+$a{5}+\",\"+$w+\",\"+$other\n",
			{ "$s=xy-,xy!y!y!y!y-,xy!y!y!y!y!,xy!y!y!y!y" } },
		{ "var_declare_text($d)\narray_declare_text($a;0)\nFor ($i;1;4)\n$d:=value_to_text($i)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$d\nEnd for\n$s:=$a{1}+$a{4}+$d\n", { "$s=144" } },
		{ "array_declare_text(<>pa;0)\n$w:=\"p\"\nFor ($i;1;4)\narray_elements_insert(<>pa;array_size(<>pa)+1)\n<>pa{array_size(<>pa)}:=$w+value_to_text($i)\nEnd for\n$s:=<>pa{1}+<>pa{4}\n$n:=array_size(<>pa)\n", { "$s=p1p4", "$n=4" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_appends_shared", cases);
}

// An insert past the last element followed at once by the store of a lone text at the new
// count, as lists are built: in a Case of's loop, at the end of an If's body (the End if passed),
// from a parameter, and turn by turn over an array or a value of another kind, an array gone,
// or a value the store refuses (the lines then run apart, each error noted at its own line).
TEST(CompiledArrayAppends, AnInsertAndTheStoreAfterItRunAsOneAppend)
{
	const std::string fizz = "array_declare_text($a;0)\n$n:=0\nFor ($i;1;40)\nCase of\n: ($i%15=0)\n$w:=\"FizzBuzz\"\n: ($i%3=0)\n$w:=\"Fizz\"\nElse\n$w:=value_to_text($i)\nEnd case\n"
							 "array_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w\n$n:=$n+text_length($a{array_size($a)})\nIf ($i%7=0)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w+\"!\"\n"
							 "array_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w\nEnd if\nEnd for\n$c:=array_size($a)\n$s:=$a{3}+\",\"+$a{15}+\",\"+$a{16}+\",\"+$a{17}+\",\"+$a{array_size($a)}\n";
	// Appended a few turns on end before each change, so that each change meets the append's
	// verdicts held: the array become one of longs, a number to store, the array gone, none.
	const std::string changing = "$w:=\"v\"\n$c:=\"\"\narray_declare_text($a;1)\nFor ($t;1;18)\nCase of\n: ($t=4)\narray_declare_long($a;2)\n: ($t=6)\narray_declare_text($a;0)\n: ($t=9)\n$w:=$t\n: ($t=10)\n$w:=\"u\"\n"
								 ": ($t=13)\nvariable_clear($a)\n: ($t=14)\narray_declare_text($a;2)\n: ($t=17)\n$a:=\"none\"\nEnd case\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w\n"
								 "$c:=$c+value_to_text(array_size($a))+\":\"+value_to_text($a{array_size($a)})+\",\"\nEnd for\n";
	ExpectWalkAndCompiledAgree("qz_compiled_appends_fused", { { fizz.c_str(), { "$c=50", "$n=108", "$s=Fizz,13,14,14!,40" } }, { changing.c_str(), {} } });
	ExpectSameListingBothWays("qz_compiled_appends_fused_stops", "s", { changing });
	const std::vector<qztest::CalledMethod> called = { { "grow", "array_declare_text($a;0)\nFor ($i;1;4)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$2\n$2:=$2+$1\nEnd for\n$0:=$a{1}+$a{4}+value_to_text(array_size($a))\n" } };
	ExpectWalkAndCompiledAgree("qz_compiled_appends_fused_parameter", { { "$r:=grow(\"+\";\"p\")\n$u:=grow(\"+\";3)\n", { "$r=pp+++4" } } }, called);
}

} // namespace
