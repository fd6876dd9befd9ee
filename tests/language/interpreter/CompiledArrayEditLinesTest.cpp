// Lines that edit an array at a count array_size reads, and elements stored at such a count, run
// turn after turn (the first turn finds the roads, the others take them) by qzlang compiled and
// through the walk: the same arrays, kinds, errors (noted by an error method with their line, or
// stopping the method) and statuses.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// The array's elements joined, after the method's edits.
const char* const kJoined = "$s:=\"\"\nFor ($i;0;array_size($a))\n$s:=$s+value_to_text($a{$i})+\",\"\nEnd for\n";

// Insertions and deletions of one element at the edited array's own count, alone or with a
// constant, and at another array's count: the position as the body reads it (a whole count, a
// sum rounded, a position past the end or below one).
TEST(CompiledArrayEditLines, EditsAtACount)
{
	struct Form {
		const char* fLine;
		std::vector<std::string> fLines;
	};
	const std::vector<Form> forms = {
		{ "array_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$t", { "$n=6", "$s=0,10,20,30,1,2,3," } },
		{ "array_elements_insert($a;array_size($a))\n$a{array_size($a)-1}:=$t", { "$n=6", "$s=0,10,20,1,2,3,30," } },
		{ "array_elements_insert($a;array_size($a)-1)", { "$n=6", "$s=0,10,0,0,0,20,30," } },
		{ "array_elements_insert($a;array_size($a)+0.5)\n$a{array_size($a)}:=$t", { "$n=6", "$s=0,10,20,30,1,2,3," } },
		{ "array_elements_insert($a;array_size($a)-2.5)", { "$n=6", "$s=0,0,0,0,10,20,30," } },
		{ "array_elements_insert($a;array_size($a)+40)\n$a{array_size($a)}:=$t", { "$n=6", "$s=0,10,20,30,1,2,3," } },
		{ "array_elements_insert($a;array_size($b)+1)\n$a{array_size($b)+1}:=$t", { "$n=6", "$s=0,3,2,1,10,20,30," } },
		{ "array_elements_insert($a;array_size($b)-3)", { "$n=3", "<>lines=9:59 9:59 9:59 " } },
		{ "array_elements_delete($a;array_size($a))", { "$n=0", "$s=0," } },
		{ "array_elements_delete($a;array_size($a)-1)\n$a{array_size($a)}:=$t", { "$n=1", "$s=0,3,", "<>lines=9:53 " } },
		{ "array_elements_delete($a;array_size($a)+1)", { "$n=3", "<>lines=9:53 9:53 9:53 " } },
		{ "array_elements_delete($a;array_size($b))", { "$n=3", "<>lines=9:53 9:53 9:53 " } },
		{ "array_elements_delete($a;array_size($a)-5)\n$after:=$t", { "$after=3", "<>lines=9:53 9:53 9:53 " } },
	};
	std::vector<std::string> texts;
	for (const Form& form : forms)
		texts.push_back(std::string("array_declare_long($a;3)\n$a{1}:=10\n$a{2}:=20\n$a{3}:=30\narray_declare_real($b;0)\nFor ($t;1;3)\n") + form.fLine + "\nEnd for\n$n:=array_size($a)\n" + kJoined);
	std::vector<EdgeCase> cases;
	for (size_t i = 0; i < forms.size(); ++i)
		cases.push_back({ texts[i].c_str(), forms[i].fLines });
	ExpectWalkAndCompiledAgree("qz_compiled_edit_lines_forms", cases);
}

// Elements stored and read at a count, alone or with a constant: the index rounded as the walk
// rounds it, past the end or below zero an error with its line, a count of a variable that is
// no array an error too; texts and numbers alike.
TEST(CompiledArrayEditLines, StoresAtACount)
{
	const std::vector<const char*> indexes = { "array_size($a)", "array_size($a)-0.5", "array_size($a)+0.5", "array_size($a)-1.5", "array_size($a)+1", "array_size($a)-9", "array_size($b)", "array_size($n)" };
	std::vector<std::string> texts;
	for (const char* declare : { "array_declare_long($a;3)", "array_declare_text($a;3)" })
		for (const char* index : indexes)
			texts.push_back(std::string(declare) + "\narray_declare_real($b;2)\n$n:=5\n$c:=\"\"\n$w:=\"w\"\nFor ($t;1;3)\n$a{" + index + "}:=" + (declare[14] == 'l' ? "$t" : "$w+value_to_text($t)") + "\n$v:=$a{" + index +
				"}\n$c:=$c+value_to_text($v)+\",\"\nEnd for\n" + kJoined);
	std::vector<EdgeCase> cases;
	for (const std::string& text : texts)
		cases.push_back({ text.c_str(), {} });
	cases[0].fLines = { "$s=0,0,0,3,", "$c=1,2,3," };
	cases[indexes.size()].fLines = { "$s=,,,w3,", "$c=w1,w2,w3," };
	ExpectWalkAndCompiledAgree("qz_compiled_edit_lines_stores", cases);
	ExpectSameListingBothWays("qz_compiled_edit_lines_store_stops", "s", { texts[4], texts[indexes.size() + 5], texts[7] });
}

// The same lines over the arrays of every scope (local, process, interprocess), with a count
// argument, a size read of the array it is not editing, and texts stored at the new end.
TEST(CompiledArrayEditLines, ScopesCountsAndOtherArrays)
{
	const std::string counts = std::string("array_declare_long($a;0)\n$k:=2\nFor ($t;1;4)\narray_elements_insert($a;array_size($a)+1;$k)\narray_elements_insert($a;array_size($a)+1;2)\n$a{array_size($a)}:=$t\nEnd for\n$n:=array_size($a)\n") + kJoined;
	const std::string others = std::string("array_declare_text($a;2)\narray_declare_boolean($b;5)\nFor ($t;1;6)\narray_elements_insert($a;array_size($b)+$t;1)\n$a{array_size($a)}:=\"e\"+value_to_text($t)\nEnd for\n$n:=array_size($a)\n") + kJoined;
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text(<>a;0)\nFor ($t;1;40)\narray_elements_insert(<>a;array_size(<>a)+1)\n<>a{array_size(<>a)}:=value_to_text($t)\nEnd for\n$n:=array_size(<>a)\n$l:=<>a{40}+<>a{1}\n",
			{ "$n=40", "$l=401" } },
		{ "array_declare_text(pa;0)\nFor ($t;1;40)\narray_elements_insert(pa;array_size(pa)+1)\npa{array_size(pa)}:=value_to_text($t)\nEnd for\n$n:=array_size(pa)\n$l:=pa{39}+pa{2}\n", { "$n=40", "$l=392" } },
		{ counts.c_str(), { "$n=16", "$s=0,0,0,0,1,0,0,0,2,0,0,0,3,0,0,0,4," } },
		{ others.c_str(), { "$n=8" } },
		{ "array_declare_text($w;0)\nFor ($t;1;5)\n$x:=\"v\"+value_to_text($t)\narray_elements_insert($w;array_size($w)+1)\n$w{array_size($w)}:=$x\n$x:=\"changed\"\nEnd for\n$l:=$w{1}+$w{5}\n", { "$l=v1v5" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_edit_lines_scopes", cases);
}

// The edited array, and the array whose count is read, changing kind or ceasing to be an array
// between turns of the same lines: errors noted with their line by the error method; without
// one, the first error stopping the method.
TEST(CompiledArrayEditLines, ArraysThatChangeUnderTheLines)
{
	const std::string edited = "For ($t;1;8)\nCase of\n: ($t%4=1)\narray_declare_text($a;1)\n: ($t%4=2)\narray_declare_real($a;2)\n: ($t%4=3)\n$a:=\"none\"\nElse\narray_declare_date($a;0)\nEnd case\n"
							   "array_elements_insert($a;array_size($a)+1)\narray_elements_delete($a;array_size($a))\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$a{0}\n$c:=$c+value_to_text(array_size($a))+\",\"\nEnd for\n";
	const std::string counted = "array_declare_long($a;0)\nFor ($t;1;6)\nCase of\n: ($t%3=1)\narray_declare_text($b;2)\n: ($t%3=2)\n$b:=4\nElse\nvariable_clear($b)\nEnd case\n"
								"array_elements_insert($a;array_size($b)+1)\n$a{array_size($b)}:=$t\n$c:=$c+value_to_text(array_size($a))+\",\"\nEnd for\n";
	ExpectWalkAndCompiledAgree("qz_compiled_edit_lines_changing", { { edited.c_str(), {} }, { counted.c_str(), {} } });
	ExpectSameListingBothWays("qz_compiled_edit_lines_stops", "s", { edited, counted, "array_declare_long($a;2)\nFor ($t;1;3)\narray_elements_delete($a;array_size($a)-3)\n$d:=$t\nEnd for\n" });
}

// Number lines around calls of kernels of one, two and three arguments (values worked out, lone
// variables, constants), the variables read changing kind between turns: a kind the kernel
// does not take leaves the call to the command, which raises what it raises.
TEST(CompiledArrayEditLines, KernelCallsOfEachCount)
{
	const std::string turns = "For ($t;1;6)\nCase of\n: ($t%3=1)\n$w:=\"word\"+value_to_text($t)\n$x:=$t*7.25\n: ($t%3=2)\n$w:=\"\"\n$x:=-$t\nElse\n$w:=$t\n$x:=\"no number\"\nEnd case\n"
							  "$n:=$n+text_length($w)\n$m:=$m+math_truncate($x/2;0)+math_round($x;1)\n$k:=$k+math_truncate($x;$t%2)\n$p:=$p+text_length(text_substring($w;$t-1;2))\n$q:=$q+value_to_text($x*2)+\",\"\nEnd for\n";
	const std::string numbers = "For ($t;1;5)\n$x:=$t*3.5\n$n:=$n+math_truncate($x;0)+math_round($x/3;2)*$t\n$l:=$l+text_length(value_to_text($x))\nEnd for\n";
	ExpectWalkAndCompiledAgree("qz_compiled_edit_lines_kernels", { { ("$n:=0\n$m:=0\n$k:=0\n$p:=0\n$q:=\"\"\n" + turns).c_str(), { "$n=10", "$m=42.3", "$k=29.2", "$p=4", "<>lines=20:59 21:15 22:59 23:59 20:59 21:15 22:59 23:59 " } },
		{ ("$n:=0\n$l:=0\n" + numbers).c_str(), { "$n=2917.55", "$l=14" } } });
	ExpectSameListingBothWays("qz_compiled_edit_lines_kernel_stops", "s", { "$n:=0\n$m:=0\n$k:=0\n$p:=0\n$q:=\"\"\n" + turns });
}

} // namespace
