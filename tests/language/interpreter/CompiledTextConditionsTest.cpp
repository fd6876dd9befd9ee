// Texts compared in compiled conditions, elements read by a number index and texts stored into
// locals, run by qzlang compiled and through the walk: Case of, If and While over codes
// compared with text constants (plain ones, patterns with the "@" wildcard, empty, non-ASCII),
// texts that need the collator (case, accents, ignorable and control characters, other
// lengths), two texts compared, object properties compared with constants, the kinds that
// change between runs of one line, the errors of a condition that is no boolean (with their
// line, with and without an error method) and the same methods outside the Unicode mode.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

using qztest::Made;

// Each text of the list through a Case of whose branches compare it with constants: a letter
// a branch adds to $s tells which one took it.
const char* CaseOver(const std::string& inTexts)
{
	return Made("$kinds:=collection_create(" + inTexts +
		")\n$s:=\"\"\nFor ($i;0;$kinds.length-1)\n$k:=$kinds[$i]\nCase of\n: ($k=\"alpha\")\n$s:=$s+\"a\"\n: ($k=\"al@\")\n$s:=$s+\"w\"\n"
		": ($k=\"@ta\")\n$s:=$s+\"t\"\n: ($k=\"\")\n$s:=$s+\"e\"\n: ($k=\"\xC3\xA9t\xC3\xA9\")\n$s:=$s+\"u\"\n: ($k#\"gamma\")\n$s:=$s+\"n\"\nElse\n$s:=$s+\"g\"\nEnd case\nEnd for\n");
}

// Plain texts equal by their ranks (case), unequal at the first unit, the last one or by their
// length; texts the collator answers for: accents, a soft hyphen it ignores, a tab, a letter
// past ASCII, a combining accent; texts holding the wildcard themselves; the empty text; a
// Case of mixing branches over numbers with those over texts.
TEST(CompiledTextConditions, CaseOfOverTextsAnswersAsTheCollator)
{
	const std::vector<EdgeCase> cases = {
		{ CaseOver("\"alpha\";\"ALPHA\";\"aLpHa\";\"alphb\";\"blpha\";\"alph\";\"alphas\";\"gamma\";\"GAMMA\""), { "$s=aaawnwwgg" } },
		{ CaseOver("\"\xC3\x81lpha\";\"al\xC2\xADpha\";\"alpha\xC2\xAD\";\"al\tpha\";\"alp\xC3\xB8" "a\";\"a\xCC\x81lpha\";\"\xC3\xA6lpha\""),
			{ "$s=aaawwan" } },
		{ CaseOver("\"beta\";\"BETA\";\"zeta\";\"ta\";\"a\";\"\";\"al@\";\"a@\";\"x@y\";\"@\""), { "$s=ttttnewnnn" } },
		{ CaseOver("\"\xC3\xA9t\xC3\xA9\";\"ete\";\"\xC3\x89T\xC3\x89\";\"e\xCC\x81te\xCC\x81\";\"\xC3\xA9t\xC3\xA9s\""), { "$s=uuuun" } },
		// Branches over numbers before, between and after the texts' ones.
		{ "$s:=\"\"\nFor ($i;1;6)\n$k:=value_to_text($i%3)\nCase of\n: ($i=4)\n$s:=$s+\"f\"\n: ($k=\"1\")\n$s:=$s+\"a\"\n: ($i%2=0)\n$s:=$s+\"e\"\n"
		  ": ($k=\"0\")\n$s:=$s+\"z\"\n: ($i>0)\n$s:=$s+\"x\"\nEnd case\nEnd for\n",
			{ "$s=aezfxe" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-case-of", cases, {}, true);
}

// One line's operands of other kinds from one run to the next: numbers, booleans, null and
// objects in the list compared with a text constant (the walk's error, noted with its line, the
// loop going on under the error method), a variable never set, and a Case of whose branch fails
// that then tests its next branches as the walk does.
TEST(CompiledTextConditions, OperandsOfOtherKindsFailAsInTheWalk)
{
	const char* const loop = "$s:=\"\"\nFor each ($k;$l)\nIf ($k=\"b\")\n$s:=$s+\"y\"\nElse\n$s:=$s+\"n\"\nEnd if\nEnd for each\n";
	const std::vector<EdgeCase> cases = {
		{ Made(std::string("$l:=collection_create(\"a\";\"b\";1;\"B\";(1=1);\"b\")\n") + loop), { "$s=nynyny", "<>lines=6:15 6:15 " } },
		{ Made(std::string("$l:=json_text_to_value(\"[\\\"b\\\",null,\\\"b\\\",{\\\"x\\\":1},\\\"a\\\"]\")\n") + loop), { "$s=ynynn", "<>lines=6:15 " } },
		{ "$n:=0\nIf ($missing=\"a\")\n$n:=1\nEnd if\n$after:=1\n", { "$after=1", "<>lines=4:15 " } },
		{ "$l:=collection_create(\"a\";2;\"c\")\n$s:=\"\"\nFor each ($k;$l)\nCase of\n: ($k=\"a\")\n$s:=$s+\"1\"\n: ($k=\"c\")\n$s:=$s+\"3\"\nElse\n$s:=$s+\"x\"\nEnd case\nEnd for each\n",
			{ "$s=1x3", "<>lines=7:15 9:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kinds", cases, {}, true);
	// Without an error method the run stops at the first such line, which the status tells.
	ExpectSameListingBothWays("qz-text-kinds-stop", "s",
		{ "$l:=collection_create(\"a\";\"b\";7)\n$n:=0\nFor each ($k;$l)\nCase of\n: ($k=\"b\")\n$n:=$n+1\nEnd case\nEnd for each\n$after:=1\n",
			"$k:=12\n$n:=0\nWhile ($k#\"x\")\n$n:=$n+1\nEnd while\n" },
		{}, true);
}

// If and While lines over a text and a constant, two texts compared by every operator (the
// second one the pattern, the wildcard on either side), and properties compared with texts.
TEST(CompiledTextConditions, IfWhileAndTwoTextsAsInTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"x\"\n$n:=0\nWhile ($t#\"XXXX\")\n$t:=$t+\"x\"\n$n:=$n+1\nEnd while\nRepeat\n$t:=text_substring($t;2)\nUntil ($t=\"X\")\n", { "$n=3", "$t=x" } },
		{ "$n:=0\nFor ($i;1;30)\n$t:=\"w\"+value_to_text($i%7)\nIf ($t=\"W3\")\n$n:=$n+1\nEnd if\nIf ($t#\"w@\")\n$n:=$n+100\nEnd if\nIf ($t=\"@1\")\n$n:=$n+10000\nEnd if\nEnd for\n",
			{ "$n=50004" } },
		{ "$a:=\"abc\"\n$b:=\"ABC\"\n$p:=\"a@\"\n$q:=\"\xC3\xA1\x62\x63\"\n$n:=0\nIf ($a=$b)\n$n:=$n+1\nEnd if\nIf ($a=$p)\n$n:=$n+10\nEnd if\nIf ($p=$a)\n$n:=$n+100\nEnd if\n"
		  "If ($a#$q)\n$n:=$n+1000\nEnd if\nIf ($a<\"abd\")\n$n:=$n+10000\nEnd if\nIf ($b>=$q)\n$n:=$n+100000\nEnd if\n",
			{ "$n=110011" } },
		{ "$l:=collection_create(object_create(\"code\";\"c7\");object_create(\"code\";\"C7\");object_create(\"code\";\"c8\");object_create(\"code\";\"\xC3\xA7\x37\");object_create(\"code\";\"d7\");object_create(\"code\";7);object_create(\"x\";1))\n"
		  "$s:=\"\"\nFor each ($o;$l)\nIf ($o.code=\"c7\")\n$s:=$s+\"y\"\nElse\n$s:=$s+\"n\"\nEnd if\nIf ($o.code#\"c@\")\n$s:=$s+\"-\"\nEnd if\nEnd for each\n",
			{ "$s=yynyn-nn", "<>lines=6:15 11:15 6:15 11:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-if-while", cases, {}, true);
}

// Elements read by a number index: whole reals and long integers, a real that rounds alike
// both ways and one that does not (refused), indexes before the start and past the end, kinds
// of elements that change from one read to the next, an index of another kind, texts of an
// object read by key; the element stored into a local that held a number, a text, an object.
TEST(CompiledTextConditions, ElementsReadByIndexAsInTheWalk)
{
	const char* const list = "$c:=json_text_to_value(\"[\\\"a\\\",2,\\\"c\\\",{\\\"x\\\":1},null,[5]]\")\n";
	const std::vector<EdgeCase> cases = {
		{ Made(std::string(list) + "$s:=\"\"\nFor ($i;0;11)\n$k:=$c[$i%6]\n$s:=$s+value_to_text($k)+\";\"\nEnd for\n"), { "$s=a;2;c;null;a;2;c;null;", "<>lines=7:54 7:54 7:54 7:54 " } },
		{ Made(std::string(list) + "$a:=$c[2.0]\n$b:=$c[1.4]\n$d:=$c[0.5]\n$e:=$c[6]\n$f:=$c[-1]\n"), { "$a=c", "$b=2", "<>lines=6:-10712 7:-10713 8:-10712 " } },
		{ Made(std::string(list) + "$a:=$c[2.5]\n$after:=1\n"), { "$after=1", "<>lines=4:-10712 " } },
		{ Made(std::string(list) + "$a:=$c[\"1\"]\n$b:=$c[(1=1)]\n$after:=1\n"), { "$after=1", "<>lines=4:-10715 5:-10714 " } },
		{ "$o:=object_create(\"code\";\"k1\";\"n\";4)\n$t:=5\n$t:=$o[\"code\"]\n$u:=$o[\"n\"]\n$v:=$o[\"none\"]\n", { "$t=k1", "$u=4" } },
		{ "$c:=collection_create(\"p\";\"q\")\n$t:=1\n$t:=$c[0]\n$u:=$c[1]\n$u:=$c[0]\n$w:=object_create()\n$w:=$c[1]\n$t:=$t+$u+$w\n", { "$t=ppq" } },
		{ "variable_declare_text($d)\n$c:=collection_create(\"p\";3)\n$d:=$c[0]\n$d:=$c[1]\n$after:=$d\n", { "$after=p", "<>lines=6:54 " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-index", cases, {}, true);
}

// Outside the Unicode mode the texts compare as the walk compares them there.
TEST(CompiledTextConditions, OutsideTheUnicodeModeAsInTheWalk)
{
	qztest::TempFolder folder("qz-text-mac");
	const std::string method = "$l:=collection_create(\"alpha\";\"ALPHA\";\"\xC3\x81lpha\";\"al@\";\"beta\";\"\")\n$s:=\"\"\nFor each ($k;$l)\nCase of\n: ($k=\"alpha\")\n$s:=$s+\"a\"\n"
							   ": ($k=\"b@\")\n$s:=$s+\"b\"\n: ($k#\"\")\n$s:=$s+\"n\"\nElse\n$s:=$s+\"e\"\nEnd case\nIf ($k=$l[0])\n$s:=$s+\"=\"\nEnd if\nEnd for each\n";
	qztest::WriteFile(folder.Path("m.qz"), method);
	auto run = [&](bool inWalk) {
		return qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " --dot --mac run" + (inWalk ? " --walk" : "") + " m.qz 2>&1");
	};
	const qztest::CommandResult walked = run(true);
	const qztest::CommandResult compiled = run(false);
	SCOPED_TRACE(method);
	EXPECT_NE(walked.fOutput.find("$s="), std::string::npos) << walked.fOutput;
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
}

} // namespace
