// The stores of compiled lines into locals, run by qzlang compiled and through the walk: texts
// over texts (the value a text of the variable itself, of another variable that shares its
// buffer, or made new), values of every plain kind over one of their own and over one of
// another kind on later runs of the same line, nothing over a value, declared variables that
// take a value as the walk converts it or refuse it, a called method's local stored again on
// each call, and the errors of a line whose value cannot be made, with and without an error
// method; the operators on two booleans and on two dates, with the operators they refuse and
// operands whose kinds change between runs of the same line.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// A text stored over a text: the variable's own text stored again, a text another variable
// still holds (its buffer shared, then grown by the next line), the variable given a text
// built from it; and one line storing a boolean, a date, a time, nothing, a real and a text in
// turn into the same variable.
TEST(CompiledCellPath, StoresOverTextsAndChangingKinds)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"start\"\n$u:=\"\"\n$kept:=\"\"\nFor ($i;1;12)\n$u:=$t\n$t:=$t+value_to_text($i%3)\n$t:=$t\nIf ($i%4=0)\n$kept:=$u\nEnd if\nEnd for\n",
			{ "$kept=start12012012012", "$t=start120120120120", "$u=start12012012012" } },
		{ "$kinds:=\"\"\nFor ($i;1;12)\nCase of\n: ($i%6=0)\n$v:=\"t\"+value_to_text($i)\n: ($i%6=1)\n$v:=($i%2)=0\n"
		  ": ($i%6=2)\n$v:=date_add(date_from_text(\"03/15/2020\");0;0;$i)\n: ($i%6=3)\n$v:=time_from_text(\"0\"+value_to_text($i%10)+\":02:03\")\n"
		  ": ($i%6=4)\n$v:=$missing\nElse\n$v:=$i/4\nEnd case\n$kinds:=$kinds+value_to_text(value_type_code($v))+\",\"\nEnd for\n",
			{ "$kinds=6,4,11,11,1,2,6,4,11,11,1,2,", "$v=t12" } },
		// Texts, booleans, dates and times over their own kind, a number over a text and back.
		{ "$s:=\"a\"\n$b:=boolean_true\n$d:=!2024-02-29!\n$n:=\"\"\nFor ($i;1;5)\n$s:=$s+value_to_text($i)\n$b:=($i%2)=0\n$d:=$d+1\n"
		  "$tm:=time_from_text(\"0\"+value_to_text($i)+\":02:03\")\nIf ($i%2=0)\n$n:=$i\nElse\n$n:=\"n\"+value_to_text($i)\nEnd if\nEnd for\n",
			{ "$s=a12345", "$b=False", "$d=2024-03-05", "$tm=05:02:03", "$n=n5" } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-path-stores", cases);
}

// Declared variables: a text grown and replaced (the walk's store), a long given reals (made
// whole), a date given dates and then a text (refused with an error), a boolean given a
// comparison's answer; and a text line failing on one turn, the error method noting its line.
TEST(CompiledCellPath, DeclaredVariablesAndFailedStores)
{
	const std::vector<EdgeCase> cases = {
		{ "variable_declare_text($dt)\n$dt:=\"x\"\nvariable_declare_long($n)\nvariable_declare_date($dd)\n$dd:=!2020-01-01!\n"
		  "variable_declare_boolean($f)\nFor ($i;1;4)\n$dt:=$dt+\"y\"\nIf ($i=4)\n$dt:=\"z\"\nEnd if\n$n:=$i*1.6\n$dd:=$dd+$i\n$f:=$i>2\nIf ($i=3)\n$dd:=\"nope\"\nEnd if\nEnd for\n",
			{ "$dt=z", "$n=6", "$dd=2020-01-11", "$f=True", "<>lines=18:54 " } },
		{ "$t:=\"a\"\nFor ($i;1;4)\n$t:=$t+value_to_text($i)\nIf ($i=2)\n$t:=$t+$i\nEnd if\n$after:=$t\nEnd for\n",
			{ "$t=a1234", "$after=a1234", "<>lines=7:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-path-declared", cases);
}

// Without an error method a failed store stops the method at its line, the variable keeping
// what it held.
TEST(CompiledCellPath, AFailedStoreStopsTheMethod)
{
	const qztest::WalkedListing run = ExpectSameListingBothWays("qz-cell-path-stops", "m",
		{ "$t:=\"a\"\nFor ($i;1;4)\n$t:=$t+value_to_text($i)\nIf ($i=2)\n$t:=$t+$i\nEnd if\nEnd for\n$after:=1\n" });
	EXPECT_NE(run.fWalked.find("$t=a12\n"), std::string::npos) << run.fWalked;
	EXPECT_EQ(run.fWalked.find("$after="), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("error 15\n"), std::string::npos) << run.fWalked;
}

// A called method's local, made on each call and stored over many times: texts over texts, a
// number over the text and a text over the number, its text handed back as the result.
TEST(CompiledCellPath, ACalledMethodsLocalStoredOnEachCall)
{
	const std::vector<CalledMethod> called = {
		{ "tag", "$w:=\"<\"\nFor ($j;1;$1)\n$w:=value_to_text($w)+value_to_text($j)\nIf ($j=3)\n$w:=$j\nEnd if\nIf ($j=4)\n$w:=\"again\"\nEnd if\nEnd for\n$0:=value_to_text($w)+\">\"\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;6)\n$s:=$s+tag($i)+\";\"\nEnd for\n", { "$s=<1>;<12>;3>;again>;again5>;again56>;" } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-path-called", cases, called);
}

// Two booleans under =, #, & and |; two dates apart in days and ordered both ways, equal, a
// year apart, and the empty date; the operators neither takes (an error noted at its line); the
// same lines given a number in place of the boolean or the date on some turns.
TEST(CompiledCellPath, BooleansAndDatesCombined)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\n$r:=\"\"\n$start:=!2024-02-27!\nFor ($i;1;8)\n$p:=($i%2)=0\n$q:=($i%3)=0\n"
		  "$s:=$s+value_to_text($p=$q)+value_to_text($p#$q)+value_to_text($p&$q)+value_to_text($p|$q)+\",\"\n"
		  "$d:=date_add($start;0;$i%3;$i*20)\n"
		  "$r:=$r+value_to_text($d-$start)+value_to_text($d<$start)+value_to_text($d>$start)+value_to_text($d<=$start)+value_to_text($d>=$start)+value_to_text($d=$start)+value_to_text($d#$start)+\",\"\n"
		  "If ($i=3)\n$x:=$p+$q\n$y:=$d*$start\n$z:=$p<$q\n$w:=$d&$start\nEnd if\nEnd for\n$e:=!00-00-00!-$start\n$f:=!00-00-00!<$start\n",
			{ "$s=TrueFalseFalseFalse,FalseTrueFalseTrue,FalseTrueFalseTrue,FalseTrueFalseTrue,TrueFalseFalseFalse,TrueFalseTrueTrue,TrueFalseFalseFalse,FalseTrueFalseTrue,",
				"$r=49FalseTrueFalseTrueFalseTrue,100FalseTrueFalseTrueFalseTrue,60FalseTrueFalseTrueFalseTrue,109FalseTrueFalseTrueFalseTrue,160FalseTrueFalseTrueFalseTrue,120FalseTrueFalseTrueFalseTrue,169FalseTrueFalseTrueFalseTrue,220FalseTrueFalseTrueFalseTrue,",
				"$e=-43887", "$f=True", "<>lines=13:11 14:14 15:11 16:14 " } },
		{ "$r:=\"\"\n$start:=!2024-02-27!\nFor ($i;1;6)\n$d:=date_add($start;0;0;($i%4-2)*15)\nIf ($i=5)\n$d:=!2023-12-31!\nEnd if\n"
		  "$r:=$r+value_to_text($d-$start)+value_to_text($d<$start)+value_to_text($d>$start)+value_to_text($d<=$start)+value_to_text($d>=$start)+value_to_text($d=$start)+value_to_text($d#$start)+\",\"\n"
		  "End for\n$k:=\"\"\n$m:=\"\"\nFor ($i;1;6)\nIf ($i%3=0)\n$p:=$i\n$d:=$i*1.5\nElse\n$p:=($i%2)=0\n$d:=date_add($start;0;0;$i)\nEnd if\n"
		  "$k:=$k+value_to_text($p|($i>3))+\",\"\n$m:=$m+value_to_text($d-$start)+\",\"\nEnd for\n",
			{ "$r=-15TrueFalseTrueFalseFalseTrue,0FalseFalseTrueTrueTrueFalse,15FalseTrueFalseTrueFalseTrue,-30TrueFalseTrueFalseFalseTrue,-58TrueFalseTrueFalseFalseTrue,0FalseFalseTrueTrueTrueFalse,",
				"$k=False,True,True,True,", "$m=1,2,2/22/24,4,5,2/18/24,", "<>lines=22:15 22:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-path-operators", cases);
}

// Numbers combined in the cells (the value is a text joined around them, in the cells past its
// first run): every operator on longs, on a long and a real either way and on a real and a
// long, the operand negated too, a zero divisor among the turns and modulos by real constants;
// the walk decides each, and one line of longs is spelled out.
TEST(CompiledCellPath, NumbersCombinedByEveryOperator)
{
	const char* const kOperators[] = { "+", "-", "*", "/", "\\", "%", "<", ">", "=", "#", "<=", ">=" };
	const char* const kPairs[][2] = { { "$a", "$b" }, { "$a", "$c" }, { "$c", "$a" }, { "$c", "$b" } };
	// Longs from long arrays (a number literal is a real).
	std::string turns = "array_declare_long($l;6)\narray_declare_long($m;6)\nFor ($i;1;6)\n$l{$i}:=$i*5-12\n$m{$i}:=$i-3\nEnd for\n"
						"$s:=\"\"\nFor ($i;1;6)\n$a:=$l{$i}\n$b:=$m{$i}\n$c:=$i*1.5-4\n";
	for (const auto& pair : kPairs)
		for (const char* op : kOperators)
			for (const char* sign : { "", "-" })
				turns += std::string("$s:=$s+value_to_text(") + pair[0] + op + sign + pair[1] + ")+\",\"\n";
	turns += "$s:=$s+value_to_text($a%2.6)+value_to_text($c%-2.5)+value_to_text($a%0.4)+\";\"\nEnd for\n$q:=$m{5}\n$r:=\"\"\n";
	for (const char* op : kOperators)
		turns += std::string("$r:=$r+value_to_text($i") + op + "$q)+\",\"\n";
	ExpectWalkAndCompiledAgree("qz-cell-path-numbers", { { turns.c_str(), { "$r=9,5,14,3.5,3,1,False,True,False,True,False,True," } } });
}

// Without an error method an operator two booleans or two dates refuse stops the method.
TEST(CompiledCellPath, ARefusedOperatorStopsTheMethod)
{
	const qztest::WalkedListing run = ExpectSameListingBothWays("qz-cell-path-refused", "m",
		{ "$n:=0\nFor ($i;1;4)\n$b:=(($i%2)=0)|($i>2)\nIf ($i=3)\n$c:=$b<($i>1)\nEnd if\n$n:=$n+1\nEnd for\n",
			"$d:=!2024-01-31!\n$n:=0\nFor ($i;1;3)\n$e:=date_add($d;0;0;$i)\n$n:=$e-$d\nIf ($i=2)\n$x:=$e+$d\nEnd if\nEnd for\n" });
	EXPECT_NE(run.fWalked.find("$n=2\n"), std::string::npos) << run.fWalked;
	EXPECT_EQ(run.fWalked.find("$c="), std::string::npos) << run.fWalked;
	EXPECT_EQ(run.fWalked.find("$x="), std::string::npos) << run.fWalked;
}

} // namespace
