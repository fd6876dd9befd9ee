// Commands with kernels called from compiled lines, run by qzlang compiled and through the walk:
// one character searched in short texts (both cases, signs, controls, accents and combining
// marks, ignorable characters, texts of 15 and 16 units, starts before, in and past the text),
// inside and outside the Unicode mode; calls whose arguments the call matches itself (lone
// variables, constants, values) run as steps, in a later argument of another command and of a
// method, their variables changing kind between turns, with the errors that gives, with and
// without an error method.

#include "WalkAgreement.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// Each character of $pats (letters of both cases, signs either side of the letters, a space, a
// tab, the delete control) searched in eleven texts, from the start and from the third place;
// a constant text searched from places before, at and past its end.
const char* const kOneCharacterSearches =
	"$pats:=\"aEup@`{[.,3 e\"+text_from_character_code(9)+text_from_character_code(127)\n$out:=\"\"\nFor ($n;1;11)\nCase of\n"
	": ($n=1)\n$t:=\"aeiou\"\n: ($n=2)\n$t:=\"AEIOU\"\n: ($n=3)\n$t:=\"\"\n: ($n=4)\n$t:=\"abcdefghijklmnop\"\n: ($n=5)\n$t:=\"abcdefghijklmno\"\n"
	": ($n=6)\n$t:=\"caf\"+text_from_character_code(233)\n: ($n=7)\n$t:=\"a\"+text_from_character_code(9)+\"b.\"+text_from_character_code(10)\n"
	": ($n=8)\n$t:=\"e\"+text_from_character_code(769)+\"xE\"\n: ($n=9)\n$t:=\"[@]{`}\"\n: ($n=10)\n$t:=\"1,2.3 \"\n"
	": ($n=11)\n$t:=\"P\"+text_from_character_code(173)+\"u\"\nEnd case\n"
	"For ($k;1;text_length($pats))\n$out:=$out+value_to_text(text_find($pats[[$k]];$t))+value_to_text(text_find($pats[[$k]];$t;3))\nEnd for\n"
	"$out:=$out+\";\"\nEnd for\n"
	"$c:=text_find(\"o\";\"aeiou\")+text_find(\"O\";\"aeiou\";5)+text_find(\"o\";\"aeiou\";6)+text_find(\"o\";\"aeiou\";0)+text_find(\"o\";\"aeiou\";-2)\n";

// A character's case and what may join it (a combining accent after it, an ignorable character
// before it) as the collator weighs them; a control pattern and a text of 16 units left to its
// general search, which answers the same.
TEST(CompiledKernelCalls, OneCharacterSearchedInShortTextsAsTheCollatorAnswers)
{
	ExpectWalkAndCompiledAgree("qz-kernel-calls-one",
		{ { kOneCharacterSearches,
			{ "$out=102055000000000000000000200000;102055000000000000000000200000;000000000000000000000000000000;10550016160000000000000000550000;"
			  "105500000000000000000000550000;204400000000000000000000440000;100000000000000044000000002000;001400000000000000000000140000;"
			  "000000002055441000000000000000;000000000000000044205566000000;000033100000000000000000000000;",
				"$c=12", "<>lines=" } } });
}

// Outside the Unicode mode the kernels decline and the bodies answer, on both roads alike.
TEST(CompiledKernelCalls, OneCharacterSearchedOutsideTheUnicodeMode)
{
	qztest::TempFolder folder("qz-kernel-calls-mac");
	qztest::WriteFile(folder.Path("m.qz"), kOneCharacterSearches);
	auto run = [&](bool inWalk) {
		return qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " --mac run" + (inWalk ? " --walk" : "") + " m.qz 2>&1");
	};
	const qztest::CommandResult walked = run(true);
	const qztest::CommandResult compiled = run(false);
	EXPECT_NE(walked.fOutput.find("$c=12\n"), std::string::npos) << walked.fOutput;
	EXPECT_NE(walked.fOutput.find("$out=102055"), std::string::npos) << walked.fOutput;
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
}

// A planned call's lone variables change kind between turns (a text, then a number its syntax
// refuses: error 59 on each line that passes it), its start a long, a real and a text; the call
// in a later argument of another command, in a condition and in the arguments of a method, its
// text read by character, then a number read by character (error 8).
const char* const kChangingKinds =
	"$out:=\"\"\nFor ($n;1;6)\nCase of\n: ($n%3=1)\n$v:=\"banana\"\n$s:=2\n: ($n%3=2)\n$v:=\"BAN\"\n$s:=1.6\nElse\n$v:=5\n$s:=\"3\"\nEnd case\n$p:=\"n\"\n"
	"$out:=$out+value_to_text(text_find($p;$v))+value_to_text(text_find(\"A\";$v;$s))+text_substring($v;text_find(\"n\";$v);2)+\"|\"\n"
	"If (text_find($p;$v)>2)\n$out:=$out+\"+\"\nEnd if\n$out:=$out+value_to_text(text_length(text_uppercase($v)))+\"/\"\nEnd for\n$after:=1\n";
const char* const kInMethodArguments =
	"$t:=\"xyzzy\"\n$r:=\"\"\nFor ($i;1;3)\n$r:=$r+wrap($t[[$i]];text_find(\"z\";$t;$i))+wrap(value_to_text($i);text_find($t[[$i]];\"zyx\"))\n"
	"If ($i=2)\n$t:=12\nEnd if\nEnd for\n$after:=1\n";

TEST(CompiledKernelCalls, PlannedCallsTakeWhatTheWalkTakes)
{
	const std::vector<qztest::CalledMethod> called = { { "wrap", "$0:=$1+\"<\"+value_to_text($2)+\">\"\n" } };
	ExpectWalkAndCompiledAgree("qz-kernel-calls-planned",
		{
			{ kChangingKinds, { "$out=32na|+6/32N|+3/32na|+6/32N|+3/", "$after=1", "<>lines=17:59 18:59 21:59 17:59 18:59 21:59 " } },
			{ kInMethodArguments, { "$r=x<3>1<3>y<3>2<2>", "$after=1", "<>lines=6:8 " } },
		},
		called);
	// Without an error method the first refused call stops the method at its line.
	const qztest::WalkedListing run = ExpectSameListingBothWays("qz-kernel-calls-stops", "m", { kChangingKinds, kInMethodArguments }, called);
	EXPECT_NE(run.fWalked.find("$out=32na|+6/32N|+3/\n"), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("$r=x<3>1<3>y<3>2<2>\n"), std::string::npos) << run.fWalked;
	EXPECT_EQ(run.fWalked.find("$after="), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("error 59\n"), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("error 8\n"), std::string::npos) << run.fWalked;
}

// A boolean, however it is made (a command, a comparison, a variable), passed to parameters of
// any kind: each command takes it as the boolean it is, on every turn of a compiled line.
TEST(CompiledKernelCalls, BooleansReachParametersOfAnyKind)
{
	struct Source {
		const char* fArgument;
		bool fTrue;
	};
	const Source sources[] = { { "boolean_true", true }, { "boolean_false", false }, { "1=1", true }, { "1=2", false }, { "$b", true }, { "$nb", false } };
	std::vector<EdgeCase> cases;
	for (const Source& source : sources) {
		const std::string x = source.fArgument;
		const std::string text = "$b:=boolean_true\n$nb:=boolean_false\narray_declare_boolean($ab;3)\n$ab{2}:=boolean_true\n$o:=object_create\n$s:=\"\"\n"
								 "For ($i;1;2)\nobject_properties_set($o;\"k\";" + x + ")\nvariable_typed_assign($x;" + x + ")\nphp_option_set(2;" + x + ")\n"
								 "$s:=$s+value_to_text(value_type_code(" + x + "))+value_to_text(value_is_undefined(" + x + "))+value_to_text(" + x + ")+json_text_from_value(" + x + ")"
								 "+value_to_text(value_choose(0;" + x + ";\"z\"))+value_to_text(array_find($ab;" + x + "))+value_to_text(array_match_count($ab;" + x + "))"
								 "+value_to_text(value_type_code(object_property_get($o;\"k\")))+value_to_text($x)+\";\"\nEnd for\n$after:=1\n";
		const std::string turn = std::string("6False") + (source.fTrue ? "TruetrueTrue21" : "FalsefalseFalse12") + "6" + (source.fTrue ? "True" : "False") + ";";
		cases.push_back({ qztest::Made(text), { "$s=" + turn + turn, "$after=1", "<>lines=" } });
	}
	ExpectWalkAndCompiledAgree("qz-kernel-calls-booleans", cases);
}

// Joins whose first piece is viewed where it is until the join copies it out: a command's text
// result (a lone piece and several, an empty piece, kernels' calls between, the results' buffers
// taken again by the next lines' kernels, which a join that kept one would follow, results in a
// callee's lines, pieces of another kind with the error on their line, results that are no
// texts), and a local's or a parameter's text joined to a lone piece (itself, an empty text, a
// kernel's result, a method's call that changes the local through a pointer, which the join
// must not see, a parameter of another kind).
TEST(CompiledKernelCalls, JoinsFromAViewedPieceLeaveWhatTheWalkLeaves)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "capital", "$0:=text_uppercase(text_substring($1;1;1))+text_substring($1;2)\n" },
		{ "full", "$0:=capital($2)+\", \"+capital($1)\n" },
		{ "tag", "$0:=$1+\"-\"+value_to_text($2)\n" },
		{ "change", "$1->:=\"zz\"+value_to_text(2)\n$0:=\"!\"\n" },
	};
	ExpectWalkAndCompiledAgree("qz-kernel-calls-result-joins",
		{
			{ "$s:=\"\"\nFor ($i;1;9)\n$w:=text_substring(\"lovelace\";1;$i%9)\n$c:=capital($w)\n$u:=text_lowercase(\"QQ\"+value_to_text($i))\n$s:=$s+$c+\",\"+$u+\";\"\nEnd for\n"
			  "$f:=full(\"ada\";\"lovelace\")\n",
				{ "$s=L,qq1;Lo,qq2;Lov,qq3;Love,qq4;Lovel,qq5;Lovela,qq6;Lovelac,qq7;Lovelace,qq8;,qq9;", "$f=Lovelace, Ada", "<>lines=" } },
			{ "$a:=\"ab\"\n$b:=text_uppercase($a)+\"\"\n$c:=text_uppercase($a)+text_lowercase(\"\")\n$d:=text_uppercase($a)+text_substring($a;2)+\"-\"+text_lowercase(\"Q\")\n"
			  "$e:=text_lowercase(\"ZZ\")+text_lowercase(\"YY\")\n$x:=text_uppercase($a)+text_length($a)\n$y:=value_to_number(\"2\")+text_uppercase($a)\n"
			  "$n:=text_length($a)+text_length(text_uppercase($a))\n",
				{ "$b=AB", "$c=AB", "$d=ABb-q", "$e=zzyy", "$n=4", "<>lines=8:15 9:15 " } },
			{ "$s:=\"ab\"\n$b:=$s+\"x\"\n$c:=$s+$s\n$d:=$s+\"\"\n$s:=$s+\"y\"\n$e:=$b+$c+$d+$s\n$f:=tag($s;7)+tag(\"\";0)\n$g:=tag(5;1)\n"
			  "$t:=\"ab\"+value_to_text(1)\n$p:=->$t\n$u:=$t+change($p)\n$n:=3\n$h:=$n+\"x\"\n",
				{ "$e=abxababababy", "$f=aby-7-0", "$t=zz2", "$u=ab1!", "<>lines=1:15 15:15 " } },
		},
		called);
}

// Constants given to kernels, read in their own cells: numbers (whole, fractional, negative,
// zero, past the text), a date, a boolean and a text beside lone variables and parameters, in a
// callee whose frame the walk makes at each call; a constant of a kind the command refuses, the
// error on the callee's line; the next call finding each constant as it was.
TEST(CompiledKernelCalls, ConstantsReadWhereTheyAreAsTheWalkReadsThem)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "cut", "$0:=text_substring($1;2;3)+text_substring($1;1.7;2)+text_substring($1;-1;2)+\"|\"+text_substring($1;0)+text_substring($1;40;1)\n"
				 "$0:=$0+text_substring($1;$2)+text_substring(\"lovelace\";$2;2)+value_to_text(text_find(\"e\";$1;4))\n" },
		{ "dated", "$0:=value_to_text(date_add(!2024-02-29!;0;1;$1))+value_to_text(date_add(!2024-02-29!;1;0;0))+value_to_text(math_round($1/3;2))\n" },
		{ "wrong", "$a:=1\n$0:=text_substring(5;1;1)\n$b:=2\n" },
	};
	ExpectWalkAndCompiledAgree("qz-kernel-calls-constants",
		{
			{ "$s:=\"\"\nFor ($i;1;4)\n$s:=$s+cut(\"lovelace\";$i)+\";\"\nEnd for\n$d:=dated(1)+dated(31)\n$c:=text_substring(\"ada\";2;1)+text_substring(\"ada\";2;1)\n",
				{ "$s=oveovlo|lovelacelovelacelo4;oveovlo|lovelaceovelaceov4;oveovlo|lovelacevelaceve4;oveovlo|lovelaceelaceel4;", "$d=3/30/242/28/250.334/29/242/28/2510.33", "$c=dd",
					"<>lines=" } },
			{ "$t:=\"x\"\nFor ($i;1;2)\n$t:=$t+wrong\nEnd for\n$after:=1\n", { "$t=x", "$after=1", "<>lines=2:59 5:15 2:59 5:15 " } },
		},
		called);
}

} // namespace
