// Results handed back by compiled calls, against the walk: a lone text stored into $0 or
// another parameter (from a parameter, from a local, into itself, into a declared $0, from a
// parameter not passed, negated, into a $0 already set), the caller changing the text it passed
// once the result shares its buffer; a callee of parameters alone called from one line with
// reals and with texts in turn.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kCallees = {
	{ "first", "$0:=$1\n" },
	{ "second", "$0:=$2\n" },
	{ "viaLocal", "$r:=$1+\"!\"\n$0:=$r\n" },
	{ "itself", "$1:=$1\n$0:=$1+\"|\"+$1\n" },
	{ "intoSecond", "$2:=$1\n$0:=$2\n" },
	{ "typed", "variable_declare_long($0)\n$0:=$1\n" },
	{ "third", "$0:=$3\n" },
	{ "negated", "$0:=-$1\n" },
	{ "twice", "$0:=$1\n$0:=$2\n" },
	{ "elementIntoSecond", "array_declare_text($a;2)\n$a{1}:=value_to_text($1)\n$2:=2*$a{1}\n$0:=math_absolute($1)\n" },
};

// A lone text into a parameter: the buffer shared with the caller's text, which goes on changing
// after the call; results kept over later calls; stores the walk refuses or that read nothing.
TEST(CompiledCallResults, LoneTextsStoredInParametersAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"ab\"\n$all:=\"\"\nFor ($i;1;4)\n  $u:=first($t)\n  $t:=$t+value_to_text($i)\n  $all:=$all+$u+\",\"\nEnd for\n", { "$all=ab,ab1,ab12,ab123," } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+second(\"x\";\"y\"+value_to_text($i))+first(\"z\")\nEnd for\n", { "$s=y1zy2zy3z" } },
		{ "$w:=\"w\"\nFor ($i;1;3)\n  $w:=viaLocal($w)\n  $k:=itself($w)\n  $m:=intoSecond($w;$i)\nEnd for\n", { "$w=w!!!", "$k=w!!!|w!!!", "$m=w!!!" } },
		{ "$a:=\"\"\nFor ($i;1;3)\n  $a:=$a+first(value_to_text($i))+first(first(\"-\"))\nEnd for\n", { "$a=1-2-3-" } },
		// A text into a declared long, and a parameter the call does not pass.
		{ "$n:=0\nFor ($i;1;3)\n  $v:=typed(\"t\"+value_to_text($i))\n  $n:=$n+1\nEnd for\n", { "$n=3", "<>lines=2:54 2:54 2:54 " } },
		{ "$z:=\"\"\nFor ($i;1;3)\n  $z:=$z+third(\"a\";\"b\")+\".\"\nEnd for\n", { "$z=", "<>lines=5:15 5:15 5:15 " } },
		// A parameter negated is no lone read; a lone read into a $0 that already holds a text.
		{ "$q:=\"\"\nFor ($i;1;2)\n  $q:=$q+value_to_text(negated($i))+negated(\"n\")\nEnd for\n", { "$q=-1n-2n" } },
		{ "$d:=\"\"\nFor ($i;1;3)\n  $d:=$d+twice(\"a\";\"b\"+value_to_text($i))\nEnd for\n", { "$d=b1b2b3" } },
		// A text element read as a number's operand into a parameter, then a kernel call: the
		// element's register is emptied before the next line writes it.
		{ "$r:=0\nFor ($i;1;3)\n  $r:=$r+elementIntoSecond($i;\"12\")\nEnd for\n", { "$r=6" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-results-texts", cases, kCallees);
}

// The same line calls a callee of parameters alone with a real, then a text, then a boolean:
// the frame kept for one kind of arguments serves the next call of another kind.
TEST(CompiledCallResults, ArgumentsOfChangingKindsFromOneLineAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$out:=\"\"\nFor ($i;1;9)\n  Case of\n    : ($i%3=0)\n      $v:=\"t\"+value_to_text($i)\n    : ($i%3=1)\n      $v:=$i*1.5\n    Else\n      $v:=($i>4)\n  End case\n"
		  "  $out:=$out+value_to_text(first($v))+\";\"\nEnd for\n",
			{ "$out=1.5;False;t3;6;True;t6;10.5;True;t9;" } },
		{ "$sum:=0\n$txt:=\"\"\nFor ($i;1;6)\n  If ($i%2=0)\n    $txt:=$txt+second($i;\"e\")\n  Else\n    $sum:=$sum+second(\"o\";$i)\n  End if\nEnd for\n", { "$sum=9", "$txt=eee" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-results-kinds", cases, kCallees);
}

} // namespace
