// Calls of methods on texts from compiled lines, against the walk: text arguments made at each
// call (a constant begun in a buffer of its own, a join, a command's result) whose buffers the
// run takes back once the call returns, while the callee keeps them in a local, a process or an
// interprocess variable, returns them, or writes its parameter in place; the results of a
// line's calls let go together, texts shared with variables, long texts, results of other kinds
// among them; kinds changing between turns of the same line, declared variables and
// parameters, a callee failing on some turns, with and without an error method.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kCallees = {
	{ "capital", "$0:=text_uppercase(text_substring($1;1;1))+text_substring($1;2)\n" },
	{ "full", "$0:=capital($2)+\", \"+capital($1)\n" },
	// The argument kept where the caller cannot see it go: a process and an interprocess
	// variable, a local returned, the parameter itself returned.
	{ "keeppv", "pv:=$1\n$0:=text_length($1)\n" },
	{ "keepiv", "<>iv:=<>iv+$1\n$0:=$1+\"/\"\n" },
	{ "viaLocal", "$t:=$1\n$0:=$t\n" },
	{ "echo", "$0:=$1\n" },
	// The parameter written in place: grown, given a constant, cut to one character.
	{ "grow", "$1:=$1+\"!\"\n$0:=$1\n" },
	{ "reset", "$1:=\"zz\"\n$0:=$1+$1\n" },
	{ "first", "$1:=$1[[1]]\n$0:=$1\n" },
	// A text parameter declared; a number handed to it is an error of the walk's.
	{ "typed", "variable_declare_text($1)\n$0:=$1+\".\"\n" },
	// Fails on the turns whose text ends with 3.
	{ "failing", "If (text_substring($1;text_length($1))=\"3\")\n  nosuch($1)\nEnd if\n$0:=$1+\"#\"\n" },
	{ "describe", "$0:=value_to_text($1)+\":\"+value_to_text(value_type_code($1))\n" },
};

// Text arguments begun from a constant and joined at each turn, handed to callees that keep
// them in a process or interprocess variable, a local they return, or return them as they are,
// and that grow, reset or cut their parameter in place: every value read after the calls, as the
// walk leaves it.
TEST(CompiledTextCalls, ArgumentsMadeForACallAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$n:=0\n$last:=\"\"\nFor ($i;1;60)\n  $name:=full(\"ada\"+value_to_text($i%7);\"lovelace\")\n  $n:=$n+text_length($name)\n  $last:=$name\nEnd for\n",
			{ "$n=840", "$last=Lovelace, Ada4" } },
		{ "$s:=0\n$all:=\"\"\nFor ($i;1;5)\n  $s:=$s+keeppv(\"p\"+value_to_text($i))\n  $all:=$all+pv\nEnd for\n", { "$s=10", "$all=p1p2p3p4p5", "pv=p5" } },
		{ "<>iv:=\"\"\n$all:=\"\"\nFor ($i;1;4)\n  $all:=$all+keepiv(\"i\"+value_to_text($i)+\"-\")\nEnd for\n", { "<>iv=i1-i2-i3-i4-", "$all=i1-/i2-/i3-/i4-/" } },
		{ "$all:=\"\"\nFor ($i;1;4)\n  $a:=viaLocal(\"l\"+value_to_text($i))\n  $b:=echo(\"e\"+value_to_text($i))\n  $all:=$all+$a+$b\nEnd for\n",
			{ "$all=l1e1l2e2l3e3l4e4", "$a=l4", "$b=e4" } },
		{ "$all:=\"\"\nFor ($i;1;4)\n  $all:=$all+grow(\"g\"+value_to_text($i))+reset(\"r\"+value_to_text($i))+first(\"f\"+value_to_text($i))\nEnd for\n",
			{ "$all=g1!zzzzfg2!zzzzfg3!zzzzfg4!zzzzf" } },
		// The same text made once and handed on, kept by the callee between the calls.
		{ "$t:=\"k\"+value_to_text(7)\nFor ($i;1;3)\n  $u:=keeppv($t)\n  $t:=$t+pv\nEnd for\n", { "$t=k7k7k7k7k7k7k7k7", "pv=k7k7k7k7" } },
		// Texts past the buffers the run keeps, and the empty text.
		{ "$long:=\"\"\nFor ($i;1;70)\n  $long:=$long+\"x\"\nEnd for\n$all:=\"\"\nFor ($i;1;3)\n  $e:=echo($long+value_to_text($i))\n  $all:=$all+text_substring($e;69)+echo(\"\"+\"\")\nEnd for\n",
			{ "$all=xx1xx2xx3" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-calls-arguments", cases, kCallees);
}

// The argument a text on some turns of the same line and a number, a boolean or a date on
// others; a declared text parameter given a number; a declared local taking the result; a
// text constant joined with a value that is a number on some turns.
TEST(CompiledTextCalls, ArgumentsOfChangingKindsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$all:=\"\"\nFor ($i;1;8)\n  Case of\n    : ($i%4=0)\n      $v:=\"t\"+value_to_text($i)\n    : ($i%4=1)\n      $v:=$i\n    : ($i%4=2)\n      $v:=($i>4)\n"
		  "    Else\n      $v:=!2021-03-04!\n  End case\n  $all:=$all+describe($v)+\";\"\nEnd for\n",
			{ "$all=1:1;False:6;3/4/21:4;t4:2;5:1;True:6;3/4/21:4;t8:2;" } },
		{ "$all:=\"\"\nFor ($i;1;4)\n  If ($i%2=0)\n    $all:=$all+typed(\"d\"+value_to_text($i))\n  Else\n    $all:=$all+typed($i)\n  End if\nEnd for\n", { "$all=.d2..d4." } },
		{ "variable_declare_text($d)\nFor ($i;1;3)\n  $d:=echo(\"x\"+value_to_text($i))\nEnd for\n$n:=0\nFor ($i;1;3)\n  $d:=keeppv(\"y\"+value_to_text($i))\nEnd for\n", { "$d=x3", "pv=y3", "<>lines=9:54 9:54 9:54 " } },
		// A line with a text constant and a call, its other operand a number on some turns: the
		// cells raise what the walk raises each turn.
		{ "$all:=\"\"\nFor ($i;1;4)\n  If ($i%2=0)\n    $v:=\"t\"\n  Else\n    $v:=$i\n  End if\n  $r:=\"\"\n  $r:=$v+\"-\"+value_to_text($i)\n  $all:=$all+$r+\";\"\nEnd for\n",
			{ "$all=;t-2;;t-4;", "<>lines=11:15 11:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-calls-kinds", cases, kCallees);
}

// A callee failing on some turns: with an error method the lines go on, the arguments and the
// results of the calls made before the failure as the walk leaves them; without one the run
// stops at the first failure.
TEST(CompiledTextCalls, FailingCalleesAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$all:=\"\"\nFor ($i;1;6)\n  $all:=$all+capital(\"w\"+value_to_text($i))+failing(\"f\"+value_to_text($i))+echo(\"e\")\nEnd for\n", { "$all=W1f1#eW2f2#eW3f3#eW4f4#eW5f5#eW6f6#e", "<>lines=2:-10508 " } },
		{ "$all:=\"\"\nFor ($i;1;4)\n  $all:=$all+failing(capital(\"c\"+value_to_text($i+1)))\nEnd for\n", { "$all=C2#C3#C4#C5#", "<>lines=2:-10508 " } },
		// The callee called without its argument: its kernels read a missing parameter.
		{ "$all:=\"\"\nFor ($i;1;2)\n  $all:=$all+capital+\"|\"\nEnd for\n", { "$all=", "<>lines=1:59 5:15 1:59 5:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-calls-failing", cases, kCallees);
	const std::vector<std::string> methods = {
		"$all:=\"\"\nFor ($i;1;6)\n  $all:=$all+failing(\"s\"+value_to_text($i))\nEnd for\n$after:=1\n",
	};
	ExpectSameListingBothWays("qz-text-calls-stops", "s", methods, kCallees);
}

// The results of a line's calls let go together after the line: texts of commands and methods,
// one stored into a variable while the others go, a long text, a number and an object among
// them, over many turns, so that the buffers given back serve the next turns' results.
TEST(CompiledTextCalls, ResultsOfALineAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$all:=\"\"\nFor ($i;1;30)\n  $w:=text_uppercase(text_substring(\"abcdef\";1+$i%5;2))+value_to_text($i)+capital(\"q\"+value_to_text($i%4))\n"
		  "  $all:=$all+text_substring($w;1;3)\nEnd for\n$n:=text_length($all)\n",
			{ "$n=90", "$w=AB30Q2" } },
		{ "$long:=\"\"\nFor ($i;1;80)\n  $long:=$long+value_to_text($i%10)\nEnd for\n$all:=\"\"\nFor ($i;1;5)\n  $m:=text_substring($long;$i)+value_to_text(text_length(text_substring($long;2*$i)))+echo(value_to_text($i))\n"
		  "  $all:=$all+text_substring($m;text_length($m)-3)\nEnd for\n",
			{ "$all=07910772075307340715" } },
		{ "$all:=\"\"\nFor ($i;1;5)\n  $o:=object_create(\"k\";capital(\"o\"+value_to_text($i)))\n  $all:=$all+$o.k+value_to_text(math_round($i/3;1))+echo(text_lowercase(\"AB\"))\nEnd for\n", { "$all=O10.3abO20.7abO31abO41.3abO51.7ab" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-calls-results", cases, kCallees, true);
}

} // namespace
