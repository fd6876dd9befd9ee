// Arrays read inside other calls' arguments and arrays a callee declares of a size it reads at
// run time, compiled (no line left to the walk) and against the walk: the values, the errors
// with their lines, the sizes the command converts or refuses.

#include "WalkAgreement.h"

#include <sstream>

namespace {

using qztest::CalledMethod;
using qztest::CommandResult;
using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;
using qztest::Quote;
using qztest::RunCommand;
using qztest::TempFolder;
using qztest::WriteFile;

// The lines qzlang leaves to the walk in a method and its callees, as "file: walked line:
// reason", the method run once.
std::vector<std::string> WalkedLines(const std::string& inMethod, const std::vector<CalledMethod>& inCalled)
{
	TempFolder folder("qz-array-declarations-walked");
	std::string called;
	for (const CalledMethod& method : inCalled) {
		WriteFile(folder.Path(method.fName + ".qz"), method.fText);
		called += " --method " + Quote(method.fName + "=" + method.fName + ".qz");
	}
	WriteFile(folder.Path("main.qz"), inMethod);
	const CommandResult run = RunCommand("cd " + Quote(folder.GetPath().string()) + " && " + Quote(QZ_QZLANG_PATH) + " run --walked" + called + " main.qz 2>&1");
	std::vector<std::string> walked;
	std::istringstream lines(run.fOutput);
	for (std::string line; std::getline(lines, line);)
		if (line.find(": walked ") != std::string::npos)
			walked.push_back(line);
	return walked;
}

const std::vector<CalledMethod> kCallees = {
	// Sizes and searches of a local array given to another call, in a callee.
	{ "sizes", "array_declare_long($a;2)\n$a{1}:=$1\narray_elements_insert($a;1;$2)\n"
			   "$0:=value_to_text(array_size($a))+\"/\"+value_to_text(array_find($a;$1))+\"/\"+text_substring(\"abcdef\";array_size($a);array_find($a;$1))\n" },
	// The same of a local that is no array.
	{ "unsized", "$x:=$1\n$0:=value_to_text(array_size($x))+\"!\"+value_to_text(array_find($x;1))\n" },
	// Arrays of a size a parameter or a local holds, declared again in the call.
	{ "declared", "$n:=$1\narray_declare_text($t;$n)\narray_declare_long($b;$1)\nIf ($n>0)\n  $b{1}:=7\n  $t{1}:=\"t\"\nEnd if\narray_declare_real($r;$n)\n"
				  "array_declare_long($b;$n)\n$0:=value_to_text(array_size($b)+array_size($t)*10+array_size($r)*100)\nIf ($n>0)\n  $0:=$0+$t{1}+value_to_text($b{1})\nEnd if\n" },
	// A size given as the caller wrote it: kinds the command converts or refuses.
	{ "given", "array_declare_long($b;$1)\n$0:=array_size($b)\n" },
};

// value_to_text(array_size($a)), array_find in a call's arguments: compiled in a method and in a
// callee, as the walk gives them; an array size and search of a number or a text are the
// walk's errors at the callee's line.
TEST(CompiledArrayDeclarations, ArraysReadInsideOtherCallsArguments)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+sizes($i;$i-1)+\";\"\nEnd for\narray_declare_text($w;3)\n$v:=value_to_text(array_size($w))+value_to_text(array_find($w;\"\"))\n",
			{ "$s=2/1/b;3/2/cd;4/3/def;5/4/ef;", "$v=31" } },
		{ "$u:=unsized(3)+unsized(\"t\")\n", { "<>lines=2:52 2:52 3:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-arrays-in-arguments", cases, kCallees);
	EXPECT_EQ(WalkedLines("$s:=sizes(1;1)\narray_declare_text($w;3)\n$v:=value_to_text(array_size($w))+value_to_text(array_find($w;\"\"))\n", kCallees), std::vector<std::string>{});
}

// array_declare_* of a local in a callee, its size a parameter or a local: each kind, declared
// again larger and smaller from call to call; sizes of 0, negative, a real whole and not, a
// time, a text, a boolean, nothing, too large, a long: what the walk gives, errors at the callee's line.
TEST(CompiledArrayDeclarations, CalleeArraysOfSizesReadAtRunTime)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;0;4)\n  $s:=$s+declared(($i*3)%5)+\";\"\nEnd for\n", { "$s=0;6300t7;2100t7;8400t7;4200t7;" } },
		{ "$s:=\"\"\nFor each ($v;collection_create(0;3;2.7;2.5;-2;-0.5;\"4\";(1=1);?00:00:03?;1e10))\n  $s:=$s+value_to_text(given($v))+\",\"\nEnd for each\n$l:=given(text_length(\"abc\"))\n$n:=given($undefined)\n",
			{ "$s=0,3,3,3,,,,,3,,", "$l=3", "<>lines=1:59 2:52 1:59 2:52 1:59 2:52 1:59 2:52 1:-108 2:52 1:59 2:52 " } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-array-sizes", cases, kCallees);
	EXPECT_EQ(WalkedLines("$s:=declared(2)+declared(0)\n", kCallees), std::vector<std::string>{});
}

} // namespace
