// Calls of project methods from compiled runs on their cheap roads, against the walk: one
// method called from several sites of a run, pointers made or followed where their value
// goes, and stores through a pointer whose value reads other pointers or calls.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kSiteCallees = {
	{ "twice", "$0:=$1*2\n" },
	{ "join2", "$0:=$1+\"-\"+$2\n" },
	{ "opt", "$0:=method_parameter_count\nIf (method_parameter_count>1)\n  $0:=$0+$2\nEnd if\n" },
	// A local made on some calls only: each call starts with none.
	{ "loc", "If ($1>2)\n  $l:=$1\nEnd if\n$0:=value_is_undefined($l)\n" },
	{ "fibr", "If ($1<2)\n  $0:=$1\nElse\n  $0:=fibr($1-1)+fibr($1-2)\nEnd if\n" },
	{ "addx", "$0:=$1+\"x\"\n" },
	{ "bumpp", "$1->:=$1->+$2\n" },
	{ "same", "$0:=$1\n" },
};

// Two or more sites of one run calling the same method, call after call: in one line and in
// separate lines, with other argument counts, kinds changing between the sites, locals made
// by some calls only, recursion through two sites, and one site's calls failing.
TEST(CompiledCallCosts, SitesCallingTheSameMethodAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;6)\n  $a:=twice($i)\n  $b:=twice($i+1)\n  $s:=$s+value_to_text($a+$b)+\",\"\nEnd for\n", { "$s=6,10,14,18,22,26," } },
		{ "$n:=0\nFor ($i;1;30)\n  $n:=$n+twice($i)+twice($i*3)\nEnd for\n", { "$n=3720" } },
		// A site's call in another's arguments: the inner calls end before the outer starts.
		{ "$n:=0\nFor ($i;1;20)\n  $n:=$n+twice(twice($i)+twice(1))\n  $s:=join2(join2(\"a\";value_to_text($i));join2(\"b\";\"c\"))\nEnd for\n", { "$n=920", "$s=a-20-b-c" } },
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+value_to_text(opt($i))+\";\"+value_to_text(opt($i;10))+\",\"\nEnd for\n", { "$s=1;12,1;12,1;12,1;12," } },
		{ "$s:=\"\"\nFor ($i;1;5)\n  $t:=join2(\"a\";value_to_text($i))\n  $u:=join2(value_to_text($i*2);\"b\")\n  $s:=$s+$t+$u+\",\"\nEnd for\n",
			{ "$s=a-12-b,a-24-b,a-36-b,a-48-b,a-510-b," } },
		{ "$s:=\"\"\nFor ($i;1;5)\n  $a:=loc($i)\n  $b:=loc($i+1)\n  $s:=$s+value_to_text($a)+value_to_text($b)+\",\"\nEnd for\n",
			{ "$s=TrueTrue,TrueFalse,FalseFalse,FalseFalse,FalseFalse," } },
		{ "$s:=\"\"\nFor ($i;1;12)\n  $s:=$s+value_to_text(fibr($i))+\",\"\nEnd for\n", { "$s=1,1,2,3,5,8,13,21,34,55,89,144," } },
		// The second site's argument is a number on some calls: the callee's line raises.
		{ "$s:=\"\"\nFor ($i;1;4)\n  $a:=addx(\"t\")\n  If ($i%2=0)\n    $b:=addx($i)\n  Else\n    $b:=addx(\"u\")\n  End if\n  $s:=$s+$a+$b+\",\"\nEnd for\n",
			{ "<>lines=1:15 1:15 " } },
		{ "$v:=0\n$w:=0\nFor ($i;1;10)\n  bumpp(->$v;$i)\n  bumpp(->$w;$i*2)\n  bumpp(->$v;1)\nEnd for\n", { "$v=65", "$w=110" } },
		// A pure callee given texts, its site's frame then kept for the quick road, and given
		// numbers on some calls: the kept frame runs those too, and the pure frames after a
		// site that starts with numbers.
		{ "$s:=\"\"\nFor ($i;1;6)\n  If ($i%3=0)\n    $v:=$i\n  Else\n    $v:=\"t\"+value_to_text($i)\n  End if\n  $s:=$s+value_to_text(same($v))+\",\"\nEnd for\n",
			{ "$s=t1,t2,3,t4,t5,6," } },
		{ "$s:=\"\"\nFor ($i;1;6)\n  If ($i%3=0)\n    $v:=\"t\"+value_to_text($i)\n  Else\n    $v:=$i*1.5\n  End if\n  $s:=$s+value_to_text(same($v))+\";\"+value_to_text(same(\"u\"))+\",\"\nEnd for\n",
			{ "$s=1.5;u,3;u,t3;u,6;u,7.5;u,t6;u," } },
	};
	ExpectWalkAndCompiledAgree("qz-call-costs-sites", cases, kSiteCallees);
}

// The same failing sites with no error method: the run stops at the callee's line.
TEST(CompiledCallCosts, AFailingSiteWithoutAnErrorMethodStopsAsTheWalk)
{
	const std::vector<std::string> methods = {
		"$s:=\"\"\nFor ($i;1;4)\n  $a:=addx(\"t\")\n  $b:=addx(\"u\")\n  If ($i=3)\n    $b:=addx($i)\n  End if\nEnd for\n$after:=1\n",
		"$n:=0\nFor ($i;1;5)\n  $n:=$n+twice($i)+twice(\"x\")\nEnd for\n$after:=1\n",
	};
	ExpectSameListingBothWays("qz-call-costs-site-stops", "s", methods, kSiteCallees);
}

// A pointer made as an expression's first operand, into a variable, an argument or a
// command's argument, and pointers followed as one: alone, combined, signed, in parentheses,
// to an element, with braces, to a text, to what is no pointer, with an operator after a
// pointer made.
TEST(CompiledCallCosts, PointersMadeAndFollowedInPlaceAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$v:=3\n$p:=->$v\n$v:=4\n$x:=$p->\n$y:=$p->+1\n$z:=-$p->\n$w:=($p->)*2\n$q:=$p->*$p->\n", { "$x=4", "$y=5", "$z=-4", "$w=8", "$q=16" } },
		{ "$t:=\"ab\"\n$p:=->$t\n$u:=$p->+\"c\"\n$n:=text_length($p->)\n", { "$u=abc", "$n=2" } },
		{ "array_declare_long($a;3)\n$a{2}:=7\n$p:=->$a{2}\n$x:=$p->\n$q:=->$a\n$y:=$q->{2}+1\n", { "$x=7", "$y=8" } },
		{ "$v:=1\n$b:=pointer_is_nil(->$v)\n$c:=pointer_is_valid(->$v)\n", { "$b=False", "$c=True" } },
		{ "$v:=1\n$x:=->$v+1\n$after:=1\n", { "$after=1", "<>lines=4:15 " } },
		{ "$n:=5\n$x:=$n->\n$after:=1\n", { "$after=1", "<>lines=4:56 " } },
		{ "$p:=->$missing\n$x:=$p->\n$after:=1\n", { "$after=1" } },
		{ "<>g:=2\n$p:=-><>g\nFor ($i;1;5)\n  $p->:=$p->*2\nEnd for\n$x:=<>g\n", { "$x=64" } },
		{ "$v:=0\nFor ($i;1;6)\n  $p:=->$v\n  $p->:=$p->+$i\n  $v:=$v+1\nEnd for\n", { "$v=27" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-costs-pointers", cases, kSiteCallees);
}

// A store through a pointer whose value reads more pointers than are kept at once, whose
// value calls a method that clears or retypes the pointed variable, and over a declared or
// an array variable.
TEST(CompiledCallCosts, StoresThroughPointersAgreeWithTheWalk)
{
	const std::vector<CalledMethod> called = {
		{ "clearing", "variable_clear($1->)\n$0:=7\n" },
		{ "retyping", "$1->:=\"t\"\n$0:=2\n" },
		{ "plain", "$0:=$1+1\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$a:=1\n$b:=2\n$c:=3\n$d:=4\n$e:=5\n$p1:=->$a\n$p2:=->$b\n$p3:=->$c\n$p4:=->$d\n$p5:=->$e\nFor ($i;1;4)\n  $p1->:=$p2->+$p3->+$p4->+$p5->+$p1->\n  $p5->:=$p1->-$p4->\nEnd for\n",
			{ "$a=155", "$e=151" } },
		{ "$v:=1\n$p:=->$v\nFor ($i;1;3)\n  $p->:=clearing(->$v)\nEnd for\n", { "$v=7" } },
		{ "$v:=1\n$p:=->$v\n$p->:=retyping(->$v)\n$s:=value_to_text($v)\n", { "$s=2" } },
		{ "$v:=1\n$p:=->$v\nFor ($i;1;5)\n  $p->:=plain($p->)*2\nEnd for\n", { "$v=94" } },
		{ "variable_declare_long($v)\n$v:=2\n$p:=->$v\n$p->:=$p->+1.75\n$p->:=$p->+\"x\"\n", { "$v=4", "<>lines=7:15 " } },
		{ "array_declare_long($a;2)\n$p:=->$a\n$p->:=3\n$after:=1\n", { "$after=1" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-costs-stores", cases, called);
}

// Callees storing through pointers to their callers' variables, called call after call from
// one site: the pointers re-pointed between calls, handed on to another callee, to a callee's
// own local, to a process variable; a callee whose run is made between two of its stores;
// recursion, down to the stack's end; the pointed variable changing kind, declared, or of a
// kind the operator refuses.
const std::vector<CalledMethod> kPointedCallees = {
	{ "bump", "$1->:=$1->+$2\n" },
	{ "tally", "$1->:=$1->+$3\nIf ($3>8)\n  $2->:=$2->+1\nEnd if\n" },
	{ "relay", "bump($1;$2)\n" },
	{ "down", "If ($2>0)\n  $1->:=$1->+$2\n  down($1;$2-1)\nEnd if\n" },
	{ "ownlocal", "$l:=0\nbump(->$l;$1)\nrelay(->$l;$1)\n$0:=$l\n" },
	// Its pointer to a local of its own has its run made past the first store.
	{ "madelater", "$1->:=$1->+1\n$k:=0\n$q:=->$k\n$1->:=$1->+$2\n" },
};

TEST(CompiledCallCosts, StoresThroughPointerArgumentsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=0\n$c:=0\nFor ($i;1;40)\n  tally(->$s;->$c;$i%17)\nEnd for\n", { "$s=293", "$c=16" } },
		{ "$a:=0\n$b:=0\nFor ($i;1;6)\n  If ($i%2=0)\n    $p:=->$a\n  Else\n    $p:=->$b\n  End if\n  bump($p;$i)\n  relay($p;1)\nEnd for\n", { "$a=15", "$b=12" } },
		{ "$d:=0\ndown(->$d;30)\n$o:=ownlocal(3)+ownlocal(4)\n", { "$d=465", "$o=14" } },
		{ "$x:=0\nFor ($i;1;4)\n  madelater(->$x;$i)\nEnd for\n", { "$x=14" } },
		{ "<>g:=1\nFor ($i;1;3)\n  bump(-><>g;$i)\nEnd for\n$g:=<>g\n", { "$g=7" } },
		// A text between numbers: the callee's line fails while it stays one.
		{ "$v:=1\nFor ($i;1;6)\n  bump(->$v;$i)\n  If ($i=2)\n    $v:=\"a\"\n  End if\n  If ($i=4)\n    $v:=5\n  End if\nEnd for\n", { "$v=16", "<>lines=1:15 1:15 " } },
		// Cleared and made again between calls: the variable found before is gone.
		{ "$v:=1\nFor ($i;1;4)\n  bump(->$v;$i)\n  If ($i=2)\n    variable_clear($v)\n    $v:=10\n  End if\nEnd for\n", { "$v=17" } },
		{ "variable_declare_long($n)\n$n:=1\nFor ($i;1;3)\n  bump(->$n;$i+0.25)\nEnd for\n", { "$n=7" } },
		{ "$f:=boolean_true\nFor ($i;1;2)\n  bump(->$f;1)\nEnd for\n$after:=1\n", { "$after=1" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-costs-pointed", cases, kPointedCallees);
}

// The stack's end reached by the callee calling itself, under an error method: the stack error,
// then the rest of the method. The line the stack runs out on is each road's own (their frames
// differ), and so is whether the error method finds stack enough to run where the error is
// reported: it either runs, noting the stack error, or its own failure for want of stack is
// reported.
TEST(CompiledCallCosts, TheStacksEndUnderAnErrorMethodIsReportedAndTheRestRuns)
{
	qztest::TempFolder folder("qz-call-costs-stack");
	qztest::WriteFile(folder.Path("note_error.qz"), "<>lines:=<>lines+value_to_text(Error line)+\":\"+value_to_text(Error)+\" \"\n");
	std::string called;
	for (const CalledMethod& method : kPointedCallees) {
		qztest::WriteFile(folder.Path(method.fName + ".qz"), method.fText);
		called += " --method " + qztest::Quote(method.fName + "=" + method.fName + ".qz");
	}
	qztest::WriteFile(folder.Path("deep.qz"), "<>lines:=\"\"\nerror_method_set(\"Note error\")\n$d:=0\ndown(->$d;100000)\n$d:=0\n$after:=1\n");
	for (bool walk : { false, true }) {
		SCOPED_TRACE(walk ? "walked" : "compiled");
		qztest::CommandResult run = qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " run" + (walk ? " --walk" : "") +
			" --method 'Note error=note_error.qz'" + called + " deep.qz 2>&1");
		EXPECT_EQ(run.fStatus, 0) << run.fOutput;
		const std::string output = "\n" + run.fOutput;
		for (const char* line : { "\n$after=1\n", "\nError=-9996\n" })
			EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << run.fOutput;
		const bool noted = output.find(":-9996 \n") != std::string::npos && output.find("\n<>lines=") != std::string::npos;
		EXPECT_TRUE(noted != (output.find("methodName=\"Note error\"") != std::string::npos)) << run.fOutput;
	}
}

// A pointed store in a callee failing with no error method: the run stops at the callee's line.
TEST(CompiledCallCosts, AFailingPointedStoreWithoutAnErrorMethodStopsAsTheWalk)
{
	const std::vector<std::string> methods = {
		"$v:=1\nFor ($i;1;4)\n  bump(->$v;$i)\n  If ($i=2)\n    $v:=\"a\"\n  End if\nEnd for\n$after:=1\n",
		"$s:=0\n$c:=boolean_true\nFor ($i;1;20)\n  tally(->$s;->$c;$i)\nEnd for\n$after:=1\n",
	};
	ExpectSameListingBothWays("qz-call-costs-pointed-stops", "p", methods, kPointedCallees);
}

} // namespace
