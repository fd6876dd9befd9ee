// Kernels the number road answers itself, run by qzlang compiled and through the walk:
// text_length of a local or a parameter as a number operand and in a condition, the variable
// changing kind between turns (a text, the empty text, a number, a date, never set); math_round,
// math_truncate and math_absolute on reals and longs, negatives, reals past the long range, places
// other than 0 (negative, fractional, past the table, far left), a text among the values; the
// comparisons under each real comparison tolerance; the parts of a date; errors with their lines,
// with and without an error method.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// $w a text, the empty text, a long and a date by turns: the number and the condition refuse
// the last two (error 59 on each of their lines), the turns go on.
const char* const kLengthsOfChangingKinds =
	"$n:=0\n$seen:=\"\"\nFor ($i;1;8)\nCase of\n: ($i%4=1)\n$w:=\"abc\"\n: ($i%4=2)\n$w:=\"\"\n: ($i%4=3)\n$w:=12\nElse\n$w:=!2024-01-02!\nEnd case\n"
	"$n:=$n+text_length($w)\nIf (text_length($w)>2)\n$seen:=$seen+\"+\"\nElse\n$seen:=$seen+\"-\"\nEnd if\nEnd for\n$after:=1\n";
// A callee's parameters measured in a condition and a sum; a local never set, measured in an
// assignment and a condition.
const char* const kLengthsOfParameters =
	"$r:=\"\"\nFor ($i;1;4)\n$r:=$r+value_to_text(lenof(\"ab\"*$i;\"xyz\"))+\",\"\nEnd for\n$u:=text_length($never)\nIf (text_length($never2)=0)\n$r:=$r+\"empty\"\nEnd if\n";
const CalledMethod kLengthOf = { "lenof", "$0:=0\nIf (text_length($1)>3)\n$0:=100\nEnd if\n$0:=$0+text_length($1)+text_length($2)\n" };

TEST(CompiledKernelOperands, TextLengthsOfEachKindTheVariableHolds)
{
	ExpectWalkAndCompiledAgree("qz-kernel-operands-lengths",
		{
			{ kLengthsOfChangingKinds, { "$n=6", "$seen=+---+---", "$after=1", "<>lines=16:59 17:59 16:59 17:59 16:59 17:59 16:59 17:59 " } },
			{ kLengthsOfParameters, { "$r=5,107,109,111,", "<>lines=7:59 8:59 " } },
		},
		{ kLengthOf });
	// Without an error method the first refused kind stops the method at its line.
	const qztest::WalkedListing run = ExpectSameListingBothWays("qz-kernel-operands-stops", "m", { kLengthsOfChangingKinds, kLengthsOfParameters }, { kLengthOf });
	EXPECT_NE(run.fWalked.find("$n=3\n"), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("$seen=+-\n"), std::string::npos) << run.fWalked;
	EXPECT_EQ(run.fWalked.find("$after="), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("$r=5,107,109,111,\n"), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("error 59\n"), std::string::npos) << run.fWalked;
}

// Each turn a value (halves either sign, past the long range, a real's binary half, a large
// and a tiny real, a negative that rounds to -0, a long, the long range's lowest, a text) taken
// to places 0, 2, -2 to 3 by turns, those plus 0.7, 25 and -400; absolute values, 1 over the
// rounded value (the sign of a zero), square roots and thirds summed.
const char* const kRoundings =
	"$out:=\"\"\n$s:=0\nFor ($i;1;12)\nCase of\n: ($i=1)\n$x:=2.5\n: ($i=2)\n$x:=-2.5\n: ($i=3)\n$x:=1000000000000.5\n: ($i=4)\n$x:=-30000000000.7\n"
	": ($i=5)\n$x:=1.005\n: ($i=6)\n$x:=-123456.789\n: ($i=7)\n$x:=1E+300\n: ($i=8)\n$x:=-0.2\n: ($i=9)\n$x:=text_length(\"abcdefg\")\n: ($i=10)\n$x:=-2147483647-1\n"
	": ($i=11)\n$x:=\"7\"\nElse\n$x:=0.000123456\nEnd case\n$p:=($i%6)-2\n$r:=math_round($x;0)+math_truncate($x;0)\n"
	"$out:=$out+value_to_text($r)+\"|\"+value_to_text(math_round($x;2))+\"|\"+value_to_text(math_truncate($x;$p))+\"|\"+value_to_text(math_round($x;$p+0.7))\n"
	"$a:=math_absolute($x)\n"
	"$out:=$out+\"|\"+value_to_text($a)+\"|\"+value_to_text(1/math_round($x;0))+\"|\"+value_to_text(math_round($x;25))+\"|\"+value_to_text(math_truncate($x;-400))+\";\"\n"
	"$s:=$s+math_square_root(math_absolute($x))+math_round($x/3;3)\nEnd for\n$after:=1\n";

TEST(CompiledKernelOperands, RoundingsAndAbsoluteValuesOfRealsAndLongs)
{
	ExpectWalkAndCompiledAgree("qz-kernel-operands-roundings",
		{ { kRoundings,
			{ "$out=5|2.5|0|3|2.5|0.3333333333333|2.5|0;-6|-2.5|-3|-3|2.5|-0.3333333333333|-2.5|0;"
			  "2000000000001|1000000000000|1000000000000|1000000000000|1000000000000|0.000000000000999999999999|1000000000000|0;"
			  "-60000000002|-30000000000.7|-30000000000.7|-30000000000.7|30000000000.7|-0.00000000003333333333222|-30000000000.7|0;"
			  "2|1.01|1.005|1.005|1.005|1|1.005|0;-246914|-123456.79|-123500|-123460|123456.789|-0.000008099986230023|-123456.789|0;"
			  "2e+300|1e+300|1e+300|1e+300|1e+300|1e-300|1e+300|0;-1|-0.2|-1|-0|0.2|-INF|-0.2|0;14|7|7|7|7|0.1428571428571|7|0;"
			  "-4294967296|-2147483648|-2147483648|-2147483648|2147483648|-0.0000000004656612873077|-2147483648|0;"
			  "0|0|0|0|0.000123456|INF|0.000123456|0;",
				"$s=3.333333333333e+299", "$after=1", "<>lines=33:59 34:59 35:59 36:59 37:59 " } } });
}

// Conditions on rounded, truncated and absolute values and on a length, compared with their
// constants under the default tolerance, a wide one from the third turn and a narrow one from
// the sixth.
const char* const kToleranceConditions =
	"$seen:=\"\"\nFor ($i;1;8)\nIf ($i=3)\nreal_comparison_tolerance_set(0.001)\nEnd if\nIf ($i=6)\nreal_comparison_tolerance_set(0.00000000000001)\nEnd if\n"
	"$x:=($i%2)*0.0004+(1/3)\nIf (math_round($x;4)=0.3335)\n$seen:=$seen+\"=\"\nElse\n$seen:=$seen+\"#\"\nEnd if\nIf (math_truncate($x;3)>=0.333)\n$seen:=$seen+\"t\"\nEnd if\n"
	"If (math_absolute(-$x)<0.3335)\n$seen:=$seen+\"a\"\nEnd if\nIf (text_length($seen)>12)\n$seen:=$seen+\"!\"\nEnd if\nEnd for\n";

TEST(CompiledKernelOperands, ConditionsFollowTheComparisonTolerance)
{
	ExpectWalkAndCompiledAgree("qz-kernel-operands-tolerance", { { kToleranceConditions, { "$seen=#t#ta=t=t=t#ta!#t!#ta!", "<>lines=" } } });
}

// The parts of a date held by a variable that changes kind (a date, the empty date, a text, a
// long, a date made by date_add, the last date): in values, a sum and conditions.
const char* const kDateParts =
	"$out:=\"\"\n$n:=0\nFor ($i;1;6)\nCase of\n: ($i=1)\n$d:=!2024-02-29!\n: ($i=2)\n$d:=!00-00-00!\n: ($i=3)\n$d:=\"2024-01-01\"\n: ($i=4)\n$d:=7\n"
	": ($i=5)\n$d:=date_add(!1900-03-01!;0;0;-1)\nElse\n$d:=!9999-12-31!\nEnd case\n"
	"$out:=$out+value_to_text(date_day_of_week($d))+\"/\"+value_to_text(date_day_of_month($d))+\"/\"+value_to_text(date_month($d))+\"/\"+value_to_text(date_year($d))+\";\"\n"
	"$n:=$n+date_day_of_week($d)\nIf (date_day_of_month($d)=1) | (date_day_of_week($d)=7)\n$out:=$out+\"!\"\nEnd if\nIf (date_month($d)>=2)\n$n:=$n+100\nEnd if\nEnd for\n";

TEST(CompiledKernelOperands, DatePartsOfEachKindTheVariableHolds)
{
	ExpectWalkAndCompiledAgree("qz-kernel-operands-dates", { { kDateParts, { "$out=5/29/2/2024;2/0/0/0;4/28/2/1900;6/31/12/9999;", "$n=317", "<>lines=20:59 21:59 22:59 25:59 20:59 21:59 22:59 25:59 " } } });
}

// A variable or parameter assigned a kernel's value alone, or a variable updated by one ("$x:=$x+k",
// -, *), keeps the kind the kernel and the operator give: text
// lengths, character codes of a character read at an index of each kind (in and out of the
// text, a text, missing), roundings, absolute values, square roots and date parts, into an
// undeclared local, declared long, real and text locals, an interprocess variable, a callee's $0
// and parameters, the argument changing kind by turns (math_truncate takes the floor).
const char* const kKernelAssignments =
	"variable_declare_long($dl)\nvariable_declare_real($dr)\nvariable_declare_text($dt)\n$t:=\"H\xC3\xA9 b9\"\n$out:=\"\"\n$sum:=0\n$p:=1\nFor ($i;1;6)\nCase of\n"
	": ($i=1)\n$w:=\"abc\"\n$k:=1\n: ($i=2)\n$w:=\"\"\n$k:=2.5\n: ($i=3)\n$w:=-7\n$k:=\"3\"\n: ($i=4)\n$w:=!2024-03-05!\n$k:=6\n: ($i=5)\n$w:=2.25\nvariable_clear($k)\n"
	"Else\n$w:=\"Zed\"\n$k:=5\nEnd case\n"
	"$c:=text_character_code($t[[$k]])\n$sum:=$sum+text_character_code($t[[$k]])\n$dl:=$dl-math_round($w;0)\n$dt:=$dt+text_length($w)\n$p:=$p*math_absolute($w)\n$u:=text_length($w)\n$dl:=text_character_code($w)\n$dr:=math_absolute($w)\n$dt:=text_length($w)\n<>g:=math_round($w;1)\n$m:=date_month($w)\n$q:=math_square_root($w)\n"
	"$out:=$out+value_to_text($c)+\":\"+value_to_text(value_type_code($c))+\" \"+value_to_text($u)+\":\"+value_to_text(value_type_code($u))+\" \"+value_to_text($dl)+\" \"+value_to_text($dr)+\" \"+$dt+\" \"+value_to_text(<>g)+\" \"+value_to_text($m)+\" \"+value_to_text($q)+\";\"\n"
	"End for\n$r:=kern(\"xy\";-3;4)\n$r2:=kern(\"\";2147483647;-1.5)\n";
const CalledMethod kKern = { "kern", "$0:=text_length($1)\n$2:=math_absolute($2)\n$3:=math_truncate($3;0)\n$1:=text_character_code($1)\n$0:=$0+$1+$2+$3\n" };

TEST(CompiledKernelOperands, AssignmentsOfAKernelsValueAlone)
{
	ExpectWalkAndCompiledAgree("qz-kernel-operands-assignments",
		{
			{ kKernelAssignments, { "$r=129", "$r2=2147483645", "$out=72:9 3:9 97 0    ;32:9 0:9 0 0    ;32:9 0:9 7 7  -7  ;32:9 0:9 7 7  -7 3 ;32:9 0:9 5 2.25  2.3 3 1.5;57:9 3:9 90 2.25  2.3 3 1.5;", "$sum=161", "$p=15.75" } },
			// The kinds the kernels give: a character code and a length are longs, a rounding
			// and an absolute real are reals, an absolute long stays a long.
			{ "$t:=\"b9\"\n$i:=2\n$c:=text_character_code($t[[$i]])\n$n:=text_length($t)\n$x:=math_round(2.25;1)\n$a:=math_absolute(-2.5)\n$l:=math_absolute($n)\n"
			  "$k:=value_to_text(value_type_code($c))+value_to_text(value_type_code($n))+value_to_text(value_type_code($x))+value_to_text(value_type_code($a))+value_to_text(value_type_code($l))\n",
				{ "$c=57", "$n=2", "$x=2.3", "$a=2.5", "$k=99119" } },
			// Updates: a real by longs, a declared long by a long (it stays one), by a real.
			{ "$n:=0\n$t:=\"ab\"\n$n:=$n+text_length($t)\n$n:=$n*text_length($t)\n$n:=$n-text_character_code($t)\nvariable_declare_long($l)\n$l:=5\n$l:=$l+text_length($t)\n"
			  "$k:=value_to_text(value_type_code($n))+value_to_text(value_type_code($l))\n$l:=$l*math_round(1.25;1)\n",
				{ "$n=-93", "$k=19", "$l=9" } },
			// The same kinds turn after turn (the kernel's road kept), the last turn's character
			// past the text's end.
			{ "$n:=0\n$m:=1\n$d:=100\n$t:=\"abc\"\nvariable_declare_long($l)\n$l:=1\nFor ($i;1;4)\n$n:=$n+text_length($t)\n$m:=$m*text_length($t)\n$d:=$d-text_character_code($t[[$i]])\n"
			  "$l:=$l*math_round(1.5;0)\nEnd for\n",
				{ "$n=12", "$m=81", "$d=-194", "$l=16", "<>lines=12:53 " } },
		},
		{ kKern });
}

} // namespace
