// Generated methods of array and text commands, alone on their lines and inside expressions,
// run by qzlang compiled and through the walk: the same variables, errors (each noted by an
// error method with its line) and exit statuses. Lone variables go by reference or as their
// values, arrays new and old, arguments of every kind, some refused.

#include "WalkAgreement.h"
#include "support/SanitizerShare.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;
using qztest::WalkedListing;

class CommandLineGenerator {
public:
	explicit CommandLineGenerator(unsigned inSeed)
		: fRandom(inSeed)
	{}

	std::string Method()
	{
		fLines.clear();
		fDepth = 0;
		fLines.push_back("<>lines:=\"\"");
		fLines.push_back("error_method_set(\"Note error\")");
		fLines.push_back("$n:=0");
		fLines.push_back("$s:=\"\"");
		fLines.push_back("$x:=0");
		fLines.push_back("array_declare_long($a1;2)");
		fLines.push_back("array_declare_long($a2;0)");
		fLines.push_back("array_declare_text($t1;1)");
		for (int count = Pick(6, 14); count > 0; --count)
			Statement();
		std::string text;
		for (const std::string& line : fLines)
			text += line + "\n";
		return text;
	}

private:
	int Pick(int inLow, int inHigh) { return std::uniform_int_distribution<int>(inLow, inHigh)(fRandom); }
	template <size_t N>
	const char* OneOf(const char* const (&inChoices)[N])
	{
		return inChoices[size_t(Pick(0, int(N) - 1))];
	}
	std::string Array() { return OneOf({ "$a1", "$a2", "$a1", "$t1", "$a2", "$a1", "$t1", "$nothing", "$x" }); }
	std::string Expression()
	{
		return OneOf({ "1", "2", "0", "3", "1", "2", "-1", "$n%4", "$x", "\"2\"", "$n%3+1", "array_size($a1)", "text_length($s)%3", "$s", "2.5" });
	}

	void Statement()
	{
		switch (Pick(0, fDepth < 2 ? 19 : 16)) {
			case 0: fLines.push_back("array_declare_long(" + Array() + ";" + Expression() + ")"); break;
			case 1: fLines.push_back("array_declare_text($t1;" + Expression() + ")"); break;
			case 2: fLines.push_back("array_elements_insert(" + Array() + ";" + Expression() + ")"); break;
			case 3: fLines.push_back("array_elements_insert(" + Array() + ";" + Expression() + ";" + Expression() + ")"); break;
			case 4: fLines.push_back("array_elements_delete(" + Array() + ";" + Expression() + ")"); break;
			case 5: fLines.push_back("array_elements_delete(" + Array() + ";array_size(" + Array() + "))"); break;
			case 6: fLines.push_back(Array() + "{" + Expression() + "}:=" + Expression()); break;
			case 7: fLines.push_back("$n:=$n+array_size(" + Array() + ")"); break;
			case 8: fLines.push_back("$s:=$s+value_to_text(array_size(" + Array() + "))+\",\""); break;
			case 9: fLines.push_back("$x:=array_find(" + Array() + ";" + Expression() + ")"); break;
			case 10: fLines.push_back("$x:=value_type_code(" + Array() + ")+value_type_code(" + Expression() + ")"); break;
			case 11: fLines.push_back(std::string("array_sort(") + Array() + OneOf({ ")", ";>)", ";<)" })); break;
			case 12: fLines.push_back("$x:=" + Expression()); break;
			case 13: fLines.push_back(std::string("$s:=$s+") + OneOf({ "\"v\"", "\"v 1\"", "value_to_text($x)" })); break;
			case 14: fLines.push_back("$x:=text_find(\"v\";$s;" + Expression() + ")"); break;
			case 15: fLines.push_back(std::string(OneOf({ "text_uppercase(", "text_length(", "alert_show(" })) + OneOf({ "$s", "$x", "$nothing", "$a1" }) + ")"); break;
			case 16: fLines.push_back(std::string("$n:=$n+text_length(") + OneOf({ "$s", "$x", "$a1" }) + ")"); break;
			case 17:
				fLines.push_back("If (array_size(" + Array() + ")>" + Expression() + ")");
				Block();
				fLines.push_back("End if");
				break;
			default: {
				const std::string counter = "$i" + std::to_string(fDepth);
				fLines.push_back("For (" + counter + ";1;" + OneOf({ "2", "3", "$n%3" }) + ")");
				Block();
				fLines.push_back("End for");
				break;
			}
		}
	}

	void Block()
	{
		++fDepth;
		for (int count = Pick(1, 3); count > 0; --count)
			Statement();
		--fDepth;
	}

	std::mt19937 fRandom;
	std::vector<std::string> fLines;
	int fDepth = 0;
};

} // namespace

TEST(CommandLines, GeneratedMethodsLeaveWhatTheWalkLeaves)
{
	CommandLineGenerator generator(20261220);
	std::vector<std::string> methods;
	for (int n = 0; n < qztest::GeneratedCases(60); ++n)
		methods.push_back(generator.Method());
	ExpectSameListingBothWays("qz-command-lines", "m", methods);
}

// One command line meeting arguments of other shapes from one run of it to the next (a lone
// variable's kind, an array's kind, a value that converts, an operator): matched again each
// time the shape changes, as the walk matches it.
TEST(CommandLines, ACallSiteMeetingOtherShapesMatchesAgain)
{
	const std::vector<std::string> methods = {
		"<>lines:=\"\"\nerror_method_set(\"Note error\")\narray_declare_long($a;0)\n$s:=\"\"\nFor ($i;1;6)\n  If ($i%3=0)\n    $v:=\"2\"\n  Else\n    If ($i%3=1)\n      $v:=1\n    Else\n      $v:=2.5\n    End if\n  End if\n  array_elements_insert($a;$v)\n  $s:=$s+value_to_text(array_size($a))+\",\"\nEnd for\n",
		"<>lines:=\"\"\nerror_method_set(\"Note error\")\narray_declare_long($a;1)\nFor ($i;1;4)\n  If ($i=3)\n    array_declare_text($a;2)\n  End if\n  array_elements_insert($a;1;$i)\n  $n:=array_size($a)\nEnd for\n",
		"<>lines:=\"\"\nerror_method_set(\"Note error\")\n$n:=0\nFor ($i;1;4)\n  text_length($v)\n  If ($i=1)\n    $v:=\"abc\"\n  Else\n    If ($i=2)\n      array_declare_long($v;1)\n    Else\n      $v:=12\n    End if\n  End if\nEnd for\n",
		"<>lines:=\"\"\nerror_method_set(\"Note error\")\narray_declare_long($a;3)\n$a{1}:=3\n$a{2}:=1\n$a{3}:=2\nFor ($i;1;4)\n  If ($i%2=0)\n    $o:=1\n  Else\n    $o:=\"x\"\n  End if\n  array_sort($a;>)\n  array_elements_delete($a;$o)\n  array_elements_insert($a;1)\n$s:=value_to_text($a{1})+value_to_text(array_size($a))\nEnd for\n",
	};
	const WalkedListing run = ExpectSameListingBothWays("qz-command-shapes", "s", methods);
	SCOPED_TRACE(run.fListing);
	EXPECT_NE(run.fWalked.find("$s=1,2,2,3,4,4,\n"), std::string::npos) << run.fWalked;
}


// array_size, the array edits, value_to_text of a number and text_length at their edges:
// positions clamped, refused or rounded, counts of 0 and below, arrays of every layout and
// scope, what is no array, numbers of each form of their text. Compiled and walked alike,
// with the results the bodies give.
TEST(CommandLines, ValueAndArrayCommandsAtTheirEdges)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_long($a;3)\n$a{1}:=1\n$a{2}:=2\n$a{3}:=3\narray_elements_insert($a;0)\narray_elements_insert($a;99;2)\narray_elements_insert($a;2.5)\n"
		  "array_elements_insert($a;1;0)\narray_elements_insert($a;1;-1)\narray_elements_insert($a;-1)\narray_elements_delete($a;0)\narray_elements_delete($a;99)\n"
		  "array_elements_delete($a;1;0)\narray_elements_delete($a;5;99)\n$n:=array_size($a)\n$s:=value_to_text($a{1})+\",\"+value_to_text($a{2})+\",\"+value_to_text($a{3})+\",\"+value_to_text($a{4})\n",
			{ "$n=4", "$s=0,1,0,2", "<>lines=11:59 12:59 13:53 14:53 " } },
		{ "array_declare_boolean($b;2)\narray_elements_insert($b;1;3)\narray_elements_delete($b;2)\n$nb:=array_size($b)\narray_declare_text(vt;1)\narray_elements_insert(vt;1)\nvt{1}:=\"x\"\n"
		  "$nt:=array_size(vt)\narray_declare_long(<>ia;1)\narray_elements_insert(<>ia;1)\n$ni:=array_size(<>ia)\narray_declare_long($d;2;3)\narray_elements_insert($d;1)\n"
		  "array_elements_delete($d;1)\n$nd:=array_size($d)\n$x:=1\n$nx:=array_size($x)\narray_elements_insert($x;1)\narray_elements_delete($x;1)\n$after:=1\n",
			{ "$nb=4", "$nt=2", "$ni=2", "$nd=2", "$after=1", "<>lines=19:52 20:54 21:54 " } },
		{ "$s:=value_to_text(0.5)+\"|\"+value_to_text(-3.25)+\"|\"+value_to_text(1/3)+\"|\"+value_to_text(1e15)+\"|\"+value_to_text(12345678901234)+\"|\"+value_to_text(-7)"
		  "+\"|\"+value_to_text(2147483647)+\"|\"+value_to_text(0)+\"|\"+value_to_text(-0.000125)+\"|\"+value_to_text(1e-20)\n$l:=text_length(\"\")+text_length(\"héllo\")+text_length($s)\n",
			{ "$s=0.5|-3.25|0.3333333333333|1e+15|1.234567890123e+13|-7|2147483647|0|-0.000125|1e-20", "$l=87" } },
	};
	ExpectWalkAndCompiledAgree("qz-command-edges", cases);
}

// Command lines whose constants are lent to the call, run again and again: each run sees the
// constants as written, beside variables taken as values and as references and evaluated
// values, whether the arguments match as they stand, are rounded (1.5 as a position) or are
// refused (a text where a number is taken: error 59 each run).
TEST(CommandLines, LentConstantsStandAsWrittenRunAfterRun)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text($t;0)\narray_declare_long($l;0)\n$k:=2\n$said:=\"\"\n"
		  "For ($i;1;4)\narray_elements_insert($t;1;2)\n$t{1}:=\"x\"+value_to_text($i)\narray_elements_delete($t;2;1)\n"
		  "array_elements_insert($l;\"1\";$k)\narray_elements_insert($l;1.5)\n$l{1}:=$i\n"
		  "array_declare_text($u;3)\n$u{3}:=\"z\"\n$said:=$said+$t{1}+$u{3}+value_to_text(array_size($u))+\",\"\n"
		  "process_variables_get(process_current;$said;$copy)\nEnd for\n"
		  "$n:=array_size($t)\n$m:=array_size($l)\n$first:=$l{1}\n",
			{ "$n=4", "$m=4", "$first=4", "$said=x1z3,x2z3,x3z3,x4z3,", "$copy=x1z3,x2z3,x3z3,x4z3,", "<>lines=11:59 11:59 11:59 11:59 " } },
	};
	ExpectWalkAndCompiledAgree("qz-lent-constants", cases);
}

// The member calls of methods written without object notation: the command's constants lent
// from its third parameter on are the member's first ones, which stores them without taking
// them, beside texts made for the call, which it takes.
TEST(CommandLines, MemberCallsWithoutObjectNotationKeepTheirLentConstants)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create\nFor ($i;1;3)\n_Qz_OB_CALL_NO_RETURN($c;\"push\";\"k\";\"m\"+value_to_text($i))\n"
		  "_Qz_OB_CALL_NO_RETURN($c;\"unshift\";\"u\")\n_Qz_OB_CALL_NO_RETURN($c;\"insert\";1;\"i\")\nEnd for\n$j:=_Qz_OB_CALL($c;\"join\";\",\")\n",
			{ "$j=u,i,u,i,u,i,k,m1,k,m2,k,m3" } },
	};
	ExpectWalkAndCompiledAgree("qz-member-commands", cases);
}

// value_to_text of numbers given as values, through variables and as an array's current
// element, with formats given as texts, through a variable, coded, named without named
// formats, "&" forms and no texts at all: compiled and walked alike, the texts the general
// conversion and the formats give; a value of no kind it writes refused.
TEST(CommandLines, ValueToTextTakesNumbersAndFormatsEveryWay)
{
	const std::vector<EdgeCase> cases = {
		{ "$f:=\"###,##0.00\"\n$r:=-1234.5\n$l:=0\n$l:=42\narray_declare_long($a;3)\n$a{2}:=7\n$a:=2\n"
		  "$s1:=value_to_text($r;$f)+\"|\"+value_to_text($r;\"###,##0.00\")+\"|\"+value_to_text($r*2;$f)+\"|\"+value_to_text(-1234.5;\"#,##0.00;(#,##0.00);Zero\")\n"
		  "$s2:=value_to_text($l;\"0000\")+\"|\"+value_to_text($a{2};\"##0.0\")+\"|\"+value_to_text($a;\"0.00\")+\"|\"+value_to_text($l)+\"|\"+value_to_text($a)\n"
		  "$s3:=value_to_text(2.5;\"&xml\")+\"|\"+value_to_text(255;\"&$4\")+\"|\"+value_to_text(0.125;\"&xml\")+\"|\"+value_to_text(3.5;\"|Money\")+\"|\"+value_to_text(3.5;\"\")+\"|\"+value_to_text(1234.5;\"&3\")\n"
		  "$s4:=value_to_text(0;\"#;-#;zero\")+\"|\"+value_to_text($r;2)+\"|\"+value_to_text(1e20;\"###\")+\"|\"+value_to_text(0.999999999999999;\"#0.0%\")+\"|\"+value_to_text(-5;\"#;(#)\")\n"
		  "$s5:=value_to_text(\"text\";\"0000\")+\"|\"+value_to_text(boolean_true)+\"|\"+value_to_text(!2024-03-01!;7)+\"|\"+value_to_text(?01:02:03?;2)\n"
		  "$o:=object_create(\"a\";1)\n$s6:=value_to_text($o;\"0\")\n$after:=1\n",
			{ "$s1=-1,234.50|-1,234.50|-2,469.00|(1,234.50)", "$s2=0042|7.0|2.00|42|2", "$s3=2.5|$FF|0.125|3.5|3.5|1.23e+03", "$s4=zero|-1234.5|1e+20|1.0%|(5)",
				"$s5=text|True|03/01/2024|01:02", "$after=1", "<>lines=16:54 " } },
	};
	ExpectWalkAndCompiledAgree("qz-value-to-text", cases);
}

// The sorts on arrays of every kind and scope, a local array sorted where it is kept: with
// companions, the same array twice, empty, against a shorter companion, a pointer form, a text
// array long enough for the sort by collation keys; numbers stored into elements of every
// numeric kind, rounded, cut or clamped by the conversion, and refused past the end.
TEST(CommandLines, ArraySortsAndNumberElementsAtTheirEdges)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text($w;5)\n$w{1}:=\"pear\"\n$w{2}:=\"Apple\"\n$w{3}:=\"\"\n$w{4}:=\"banana\"\n$w{5}:=\"apple\"\narray_declare_long($k;5)\nFor ($i;1;5)\n  $k{$i}:=$i\nEnd for\n"
		  "array_sort($w;$k)\n$s1:=$w{1}+\",\"+$w{2}+\",\"+$w{3}+\",\"+$w{4}+\",\"+$w{5}+\"|\"+value_to_text($k{1})+value_to_text($k{2})+value_to_text($k{3})+value_to_text($k{4})+value_to_text($k{5})\n"
		  "array_sort($k;<;$w)\n$s2:=$w{1}+\",\"+$w{2}+\",\"+$w{3}+\",\"+$w{4}+\",\"+$w{5}\narray_sort($w;$w;>)\n$s3:=$w{1}+\",\"+$w{2}+\",\"+$w{5}\n"
		  "array_declare_real($e;0)\narray_sort($e;$e)\n$ne:=array_size($e)\narray_declare_long($one;1)\n$one{1}:=7\narray_sort($one;<)\n"
		  "array_declare_long($short;2)\n$short{1}:=9\narray_sort($k;$short)\n$x:=1\narray_sort($x)\narray_sort($k;$x)\n$after:=1\n",
			{ "$s1=,apple,Apple,banana,pear|35241", "$s2=apple,banana,,Apple,pear", "$s3=,apple,pear", "$ne=0", "$one=[7]", "$short=[9;0]", "$k=[1;2;3;4;5]", "$after=1",
				"<>lines=29:52 30:52 " } },
		{ "array_declare_date($d;3)\n$d{1}:=!2020-05-01!\n$d{2}:=!1999-12-31!\n$d{3}:=!2020-01-02!\narray_declare_boolean($b;3)\n$b{2}:=boolean_true\narray_sort($d;$b)\n"
		  "array_declare_real(vr;3)\nvr{1}:=2.5\nvr{2}:=-1\nvr{3}:=2\narray_declare_text(<>it;3)\n<>it{1}:=\"c\"\n<>it{2}:=\"a\"\n<>it{3}:=\"b\"\narray_declare_long($lk;3)\n"
		  "$lk{1}:=1\n$lk{2}:=2\n$lk{3}:=3\narray_sort(vr;<>it;$lk)\narray_sort(<>it;>;vr)\n"
		  "array_declare_long($m1;4)\narray_declare_text($m2;4)\n$m1{1}:=2\n$m1{2}:=1\n$m1{3}:=2\n$m1{4}:=1\n$m2{1}:=\"x\"\n$m2{2}:=\"y\"\n$m2{3}:=\"z\"\n$m2{4}:=\"w\"\n"
		  "array_sort_multilevel($m1;>;$m2;<)\n$s4:=value_to_text($m1{1})+$m2{1}+value_to_text($m1{2})+$m2{2}+value_to_text($m1{3})+$m2{3}+value_to_text($m1{4})+$m2{4}\narray_declare_pointer($p;2)\n$p{1}:=->$m2\n$p{2}:=->vr\narray_declare_long($c;2)\n$c{1}:=1\n$c{2}:=0\n"
		  "array_sort_multilevel($p;$c)\narray_declare_long($uneven;3)\narray_sort_multilevel($m1;>;$uneven)\n",
			{ "$d=[1999-12-31;2020-01-02;2020-05-01]", "$b=[True;False;False]", "vr=[-1;2;2.5]", "<>it=[a;b;c]", "$lk=[2;3;1]", "$m1=[1;1;2;2]", "$s4=1y1w2z2x", "$m2=[w;x;y;z]",
				"<>lines=44:74 " } },
		{ "array_declare_text($big;5000)\nFor ($i;1;5000)\n  $big{$i}:=\"k\"+value_to_text(($i*7919)%10007)\nEnd for\narray_declare_long($bk;5000)\nFor ($i;1;5000)\n  $bk{$i}:=$i\nEnd for\n"
		  "array_sort($big;$bk)\n$ok:=boolean_true\nFor ($i;2;5000)\n  If ($big{$i-1}>$big{$i})\n    $ok:=boolean_false\n  End if\n  If ($big{$i}#(\"k\"+value_to_text(($bk{$i}*7919)%10007)))\n    $ok:=boolean_false\n  End if\nEnd for\n"
		  "array_sort($big;>)\n$first:=$big{1}\n$last:=$big{5000}\narray_declare_text($big;0)\narray_declare_long($bk;0)\n",
			{ "$ok=True", "$first=k1000", "$last=k9997" } },
		{ "array_declare_long($l;5)\n$l{1}:=2.5\n$l{2}:=-2.5\n$l{3}:=1e12\n$l{4}:=-7.49\n$l{0}:=3\narray_declare_integer($n;4)\n$n{1}:=40000\n$n{2}:=3.5\n$n{3}:=-32769\n$n{0}:=12.7\n"
		  "array_declare_real($r;2)\n$r{1}:=7\n$r{2}:=$l{1}\narray_declare_time($t;2)\n$t{1}:=3600.6\n$t{2}:=$n{2}\n$z:=$l{0}+$n{0}\n$l{6}:=1\n$n{-1}:=1\n$after:=1\n",
			{ "$l=[3;-3;2147483647;-7;0]", "$n=[-25536;4;32767;0]", "$r=[7;3]", "$t=[01:00:01;00:00:04]", "$z=16", "$after=1", "<>lines=21:53 22:53 " } },
	};
	ExpectWalkAndCompiledAgree("qz-array-sorts", cases);
}

// Elements written from values made by calls (the general store, not the number path), under
// every kind of index: a long, reals rounded up and down at halves and below them, one that
// rounds to 0, an expression, element 0, past the end and below 0; text, real and boolean
// arrays; then the elements read back and sorted.
TEST(CommandLines, ElementStoresFromCallsUnderEveryIndexKind)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text($t;3)\narray_declare_real($f;3)\narray_declare_boolean($b;3)\n$r:=2.5\n$l:=1\n"
		  "$t{$r}:=\"w\"+value_to_text(7919)\n$t{1.5}:=\"v\"+value_to_text(1)\n$t{$l}:=$t{$l}+value_to_text(3)\n$t{-0.4}:=\"z\"+value_to_text(0)\n"
		  "$f{$r-0.01}:=text_length(\"abc\")\n$f{$l+$l}:=text_length(\"ab\")\n$b{$r-1}:=text_length(\"\")=0\n"
		  "$s:=$t{0}+\",\"+$t{1}+\",\"+$t{2}+\",\"+$t{3}+\"|\"+value_to_text($f{2})+value_to_text($f{3})\narray_sort($t;<;$f)\n$u:=$t{1}+$t{3}\n"
		  "$t{$r+2}:=\"x\"+value_to_text(1)\n$t{$l-2.5}:=\"y\"+value_to_text(1)\n$after:=1\n",
			{ "$s=z0,3,v1,w7919|20", "$u=w79193", "$b=[False;True;False]", "$after=1", "<>lines=18:53 19:53 " } },
	};
	ExpectWalkAndCompiledAgree("qz-element-stores", cases);
}

// Elements read and written on the number path and beside it: every numeric kind and the
// booleans, indexes rounded, element 0, numbers converted into the element's kind (rounded,
// wrapped, booleans as numbers and numbers as booleans), the errors of an index out of range,
// of a text index, of no array and of kinds the operators refuse; process and interprocess
// arrays, texts, dates, two-dimensional and pointer arrays beside them; inserts and deletes at
// both ends with elements written between; braces on a text, a collection and an object.
TEST(CommandLines, ElementsReadAndWrittenOnEveryRoad)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_long($l;4)\narray_declare_real($r;4)\narray_declare_integer($n;4)\narray_declare_boolean($b;4)\nFor ($i;0;4)\n  $l{$i}:=$i*3\n"
		  "  $r{$i}:=$i/4\n  $n{$i}:=$i-2\n  $b{$i}:=($i%2=0)\nEnd for\n$sum:=0\n$k:=0\nFor ($i;1;4)\n  $sum:=$sum+$l{$i}*($r{$i}+$n{$i})\n  If ($b{$i})\n"
		  "    $k:=$k+1\n  End if\nEnd for\n$l{1.5}:=7.5\n$l{2.4}:=-2.5\n$n{3}:=40000\n$n{4}:=1.5\n$r{1}:=$l{1}\n$r{0}:=$n{0}+$l{0}\n$b{1}:=$l{1}>$r{2}\n"
		  "$half:=$l{0.5}+$r{3.5}\n$z:=$l{0}+$b{0}\n$l{3}:=$b{1}\n$b{2}:=1\n$l{5}:=1\n$l{-1}:=1\n$x:=$l{5}\n$y:=$r{-1}+1\n$w:=$l{\"1\"}\n$l{\"1\"}:=3\n"
		  "$u:=$missing{1}+1\n$t:=1\n$v:=$t{1}\n$t{1}:=2\narray_declare_boolean($bb;20)\nFor ($i;1;20)\n  $bb{$i}:=($i%3=0)\nEnd for\n$bits:=0\n"
		  "For ($i;1;20)\n  If ($bb{$i})\n    $bits:=$bits+$i\n  End if\nEnd for\n$after:=1\n",
			{ "$b=[True;True;False;True]", "$half=4", "$k=2", "$l=[3;-3;1;12]", "$n=[-1;0;-25536;2]", "$r=[3;0.5;0.75;1]", "$sum=93.09375", "$bits=63", "$after=1",
				"<>lines=29:15 32:53 33:53 34:53 35:53 36:7 37:7 38:52 40:52 41:52 " } },
		{ "array_declare_long(pl;3)\narray_declare_real(<>ir;3)\narray_declare_text($tx;3)\narray_declare_date($d;2)\narray_declare_long($m;2;2)\npl{1}:=5\n"
		  "<>ir{2}:=pl{1}*1.5\n<>ir{3}:=<>ir{2}+pl{1}\n$tx{1}:=\"ab\"\n$tx{2}:=$tx{1}+\"c\"\n$len:=text_length($tx{2})+pl{1}\n$d{1}:=!2024-03-01!\n"
		  "$d{2}:=$d{1}+3\n$dd:=$d{2}-$d{1}\n$m{1}{2}:=4\n$m2:=$m{1}{2}+pl{1}\n$bad:=$tx{1}+1\n$s:=pl{1}+$tx{1}\n$tx{3}:=5\npl{2}:=$tx{1}\n$d{1}:=1\n"
		  "$q:=array_find(pl;5)+array_size(<>ir)\narray_declare_pointer($p;1)\n$p{1}:=->pl\n$pv:=$p{1}->{1}\narray_declare_long($g;0)\nFor ($i;1;5)\n"
		  "  array_elements_insert($g;1)\n  $g{1}:=$i\n  array_elements_insert($g;array_size($g)+1)\n  $g{array_size($g)}:=-$i\nEnd for\n"
		  "array_elements_delete($g;1;2)\narray_elements_delete($g;array_size($g))\n$gs:=0\nFor ($i;1;array_size($g))\n  $gs:=$gs*10+$g{$i}\nEnd for\n$after:=1\n",
			{ "$d=[2024-03-01;2024-03-04]", "$dd=3", "$g=[3;2;1;-1;-2;-3;-4]", "$gs=3208766", "$len=8", "$m2=9", "$pv=5", "$q=4", "$tx=[ab;abc;]", "<>ir=[0;7.5;12.5]",
				"pl=[5;0;0]", "$after=1", "<>lines=19:15 20:15 21:54 22:54 23:54 " } },
		// Braces on values that are no arrays: a text's and a collection's cells hold no count
		// or element storage to read.
		{ "$s:=\"abcdefghijkl\"\n$c:=collection_create(1;2;3)\n$o:=object_create(\"a\";1)\n$v1:=$s{2}+1\n$v2:=$c{1}+1\n$v3:=$o{1}*2\n"
		  "$v4:=$s{1}\n$v5:=$c{2}\n$c{1}:=5\n$s{2}:=1\n$after:=1\n",
			{ "$after=1", "<>lines=6:52 7:52 8:52 9:52 10:52 11:52 12:52 " } },
	};
	ExpectWalkAndCompiledAgree("qz-array-elements", cases);
}

// The size and edits of a whole variable's array, each line run many times (the compiled road
// takes the array where its table keeps it once the line's arguments matched): arrays of
// every one-dimensional kind and scope, inserts and deletes at the front, the back and between,
// positions and counts rounded, counts of zero and past the end; then what the command refuses
// (an index out of range, a negative count, a text position, no array, a missing variable);
// an array redeclared of another kind, given a number, declared again between the runs of a
// line; a two-dimensional array's rows and a row passed as an element.
TEST(CommandLines, ArraySizesAndEditsOnEveryKindAndScope)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_long($l;0)\narray_declare_real($r;0)\narray_declare_text($t;0)\narray_declare_date($d;0)\narray_declare_boolean($b;0)\n"
		  "array_declare_pointer($p;0)\narray_declare_long(pl;1)\narray_declare_text(<>it;0)\nFor ($i;1;6)\n  array_elements_insert($l;1)\n  $l{1}:=$i\n"
		  "  array_elements_insert($r;array_size($r)+1)\n  $r{array_size($r)}:=$i/2\n  array_elements_insert($t;$i%2+1)\n  $t{1}:=\"t\"+value_to_text($i)\n"
		  "  array_elements_insert($d;1;2)\n  $d{2}:=!2024-01-01!+$i\n  array_elements_insert($b;$i;1)\n  $b{$i}:=($i%2=0)\n  array_elements_insert($p;1)\n"
		  "  $p{1}:=->pl\n  array_elements_insert(pl;array_size(pl)+1;$i%2)\n  array_elements_insert(<>it;2.5)\n  <>it{array_size(<>it)}:=value_to_text($i)\n"
		  "End for\nFor ($i;1;2)\n  array_elements_delete($l;1)\n  array_elements_delete($r;array_size($r))\n  array_elements_delete($t;2;2)\n"
		  "  array_elements_delete($d;array_size($d)-1;5)\n  array_elements_delete($b;1;0)\n  array_elements_delete($p;array_size($p);1.6)\n"
		  "  array_elements_delete(pl;1.5;$i)\n  array_elements_delete(<>it;array_size(<>it)-1;1)\nEnd for\n$sizes:=\"\"\nFor ($i;1;3)\n"
		  "  $sizes:=$sizes+value_to_text(array_size($l)+array_size($r)*10+array_size($t)*100+array_size($d)*1000)+\",\"+value_to_text(array_size($b)+array_size($p)*10+array_size(pl)*100+array_size(<>it)*1000)+\";\"\n"
		  "End for\n$pp:=$p{1}->{1}\n$after:=1\n",
			{ "$b=[False;True;False;True;False;True]", "$d=[0000-00-00;2024-01-07;0000-00-00;2024-01-06;0000-00-00;2024-01-05;0000-00-00;2024-01-04]", "$l=[4;3;2;1]",
				"$r=[0.5;1;1.5;2]", "$sizes=8208000,10104000;8208000,10104000;8208000,10104000;", "$t=[t6;t1]", "<>it=[1;2;;6]", "pl=[0]", "$pp=0", "$after=1", "<>lines=" } },
		{ "array_declare_long($a;3)\n$x:=5\n$s:=\"\"\nFor ($i;1;3)\n  array_elements_delete($a;5)\n  array_elements_delete($a;0)\n"
		  "  array_elements_delete($a;-1;0)\n  array_elements_insert($a;-1)\n  array_elements_insert($a;1;-1)\n  array_elements_delete($a;1;-1)\n"
		  "  array_elements_insert($a;\"2\")\n  array_elements_insert($a;1;\"x\")\n  array_elements_insert($x;1)\n  array_elements_delete($x;1)\n"
		  "  $n:=array_size($x)\n  $n2:=array_size($missing)\n  array_elements_insert($a;1000)\n  array_elements_insert($a;1;0)\n"
		  "  $s:=$s+value_to_text(array_size($a))+\",\"\nEnd for\n$after:=1\n",
			{ "$a=[0;0;0;0;0]", "$s=4,5,5,", "$x=5", "$after=1",
				"<>lines=7:53 8:53 10:59 11:59 12:59 13:59 14:59 15:54 16:54 17:52 18:52 7:53 8:53 10:59 11:59 12:59 13:59 14:59 15:54 16:54 17:52 18:52 8:53 10:59 11:59 "
				"12:59 13:59 14:59 15:54 16:54 17:52 18:52 " } },
		{ "array_declare_long($a;2)\n$s:=\"\"\nFor ($i;1;8)\n  array_elements_insert($a;1)\n  $s:=$s+value_to_text(array_size($a))+\",\"\n  If ($i=2)\n"
		  "    array_declare_text($a;1)\n  End if\n  If ($i=4)\n    $a:=7\n  End if\n  If ($i=5)\n    array_declare_real($a;0)\n  End if\n  If ($i=6)\n"
		  "    array_declare_long($a;3)\n  End if\n  array_elements_delete($a;array_size($a))\nEnd for\narray_declare_long($m;2;3)\nFor ($i;1;3)\n"
		  "  array_elements_insert($m;1)\n  $m{1}{2}:=$i\n  array_elements_delete($m;array_size($m))\n"
		  "  $s:=$s+value_to_text(array_size($m))+\":\"+value_to_text(array_size($m{1}))+\",\"\nEnd for\narray_elements_insert($m{1};1)\n"
		  "$s:=$s+value_to_text(array_size($m{1}))\n$after:=1\n",
			{ "$a=[0;0]", "$s=3,3,1,1,1,1,3,3,2:3,2:3,2:3,4", "$after=1", "<>lines=20:53 " } },
	};
	ExpectWalkAndCompiledAgree("qz-array-edits", cases);
}

// array_find and array_match_count on arrays of texts, longs, reals, dates, booleans (local,
// process, interprocess), each search run many times: from every start (negative: nothing
// searched; past the end), a wildcard, a probe held in a variable; then what the commands
// refuse (a text start, a probe of another kind, no array).
TEST(CommandLines, ArraySearchesFromEveryStart)
{
	std::string refused;
	for (int i = 0; i < 3; ++i)
		refused += "37:59 38:54 39:54 40:54 ";
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text($t;0)\narray_declare_long($l;0)\narray_declare_real(pr;0)\narray_declare_date($d;0)\narray_declare_boolean($b;0)\n"
		  "array_declare_text(<>it;0)\nFor ($i;1;12)\n  array_elements_insert($t;$i)\n  $t{$i}:=\"w\"+value_to_text($i%5)\n  array_elements_insert($l;$i)\n"
		  "  $l{$i}:=$i%4\n  array_elements_insert(pr;$i)\n  pr{$i}:=$i/4\n  array_elements_insert($d;$i)\n  $d{$i}:=!2024-01-01!+($i%3)\n"
		  "  array_elements_insert($b;$i)\n  $b{$i}:=($i%5=0)\n  array_elements_insert(<>it;$i)\n  <>it{$i}:=\"W\"+value_to_text($i%3)\nEnd for\n$s:=\"\"\n"
		  "$n:=0\n$n2:=0\n$w:=\"w2\"\nFor ($i;-1;14)\n"
		  "  $s:=$s+value_to_text(array_find($t;\"w3\";$i))+\",\"+value_to_text(array_find($l;2;$i))+\",\"+value_to_text(array_find(pr;1.5;$i))+\",\"\n"
		  "  $s:=$s+value_to_text(array_find($d;!2024-01-03!;$i))+\",\"+value_to_text(array_find($b;boolean_true;$i))+\",\"+value_to_text(array_find(<>it;\"w1\";$i))+\",\"\n"
		  "  $s:=$s+value_to_text(array_find($t;\"w@\";$i))+\",\"+value_to_text(array_find($t;$w;$i))+\";\"\n  $n:=$n+array_match_count($l;$i%4)\n"
		  "  $n2:=$n2+(array_match_count($t;\"@1\")*100)+array_match_count($l;1;$i)\nEnd for\n$c:=\"\"\nFor ($i;1;3)\n"
		  "  $c:=$c+value_to_text(array_find($t;\"x\"))+value_to_text(array_find($t;\"w1\";-3))+\";\"\n  $c:=$c+value_to_text(array_find($t;\"w1\";\"2\"))\n"
		  "  $c:=$c+value_to_text(array_find($l;\"2\"))\n  $c:=$c+value_to_text(array_find($t;2))\n  $c:=$c+value_to_text(array_find($w;\"w2\"))\nEnd for\n"
		  "$after:=1\n",
			{ "$s=-1,-1,-1,-1,-1,-1,-1,-1;3,2,6,2,5,1,1,2;3,2,6,2,5,1,1,2;3,2,6,2,5,4,2,2;3,6,6,5,5,4,3,7;8,6,6,5,5,4,4,7;8,6,6,5,5,7,5,7;8,6,6,8,10,7,6,7;8,10,-1,8,10,7,7,7;8,10,-1,8,10,10,8,12;-1,10,-1,11,10,10,9,12;-1,10,-1,11,10,10,10,12;-1,-1,-1,11,-1,-1,11,12;-1,-1,-1,-1,-1,-1,12,12;-1,-1,-1,-1,-1,-1,-1,-1;-1,-1,-1,-1,-1,-1,-1,-1;", "$c=-1-1;-1-1;-1-1;", "$n=45", "$n2=4818", "$after=1", "<>lines=" + refused } },
	};
	ExpectWalkAndCompiledAgree("qz-array-searches", cases);
}

// text_find and text_replace with their optional items and the star, and the other text
// commands that make a text, inside expressions: compiled and walked alike, with what the
// bodies give (the collator's matches without the star, code units with it; errors where
// the syntax refuses an argument).
TEST(CommandLines, TextFindAndReplaceWithAndWithoutTheStar)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"Value value VALUE vAlue\"\n"
		"$a:=text_replace($t;\"value\";\"v\")\n"
		"$b:=text_replace($t;\"value\";\"v\";*)\n"
		"$c:=text_replace($t;\"value\";\"v\";2)\n"
		"$d:=text_replace($t;\"VALUE\";\"v\";1;*)\n"
		"$e:=text_replace($t;\"\";\"v\")+\"|\"+text_replace($t;\"value\";\"v\";0)\n"
		"$f:=\"caf\"+text_from_character_code(233)+\" cafe\"\n"
		"$g:=text_replace($f;text_from_character_code(233);\"E\")+\"|\"+text_replace($f;text_from_character_code(233);\"E\";*)\n"
		"$p:=text_find(\"VALUE\";$t;2;$len)\n"
		"$q:=text_find(\"VALUE\";$t;1;$len2;*)\n"
		"$r:=text_find(text_from_character_code(233);\"cafe\"+text_from_character_code(769)+\"s\";1;$len3)\n"
		"$s:=text_find(\"v\";$t;*)\n"
		"$u:=text_find(\"x\";$t;1;$len4)\n"
		"$i:=text_insert(\"abc\";\"X\";2)+text_delete(\"abcdef\";2;3)+text_overwrite(\"abcdef\";\"XY\";5)\n"
		"$n:=0\n"
		"$at:=text_find(\"a\";$t;1;$m;*)\n"
		"While ($at>0)\n"
		"  $n:=$n*100+$at\n"
		"  $at:=text_find(\"a\";$t;$at+$m;$m;*)\n"
		"End while\n"
		"$z:=text_delete(\"abc\";\"x\";1)\n"
		"$y:=text_find(1;$t)\n"
		"$x:=text_replace($t;\"v\")\n"
		"$after:=1\n",
			{
			"$a=v v v v",
			"$b=Value v VALUE vAlue",
			"$c=v v VALUE vAlue",
			"$d=Value value v vAlue",
			"$e=Value value VALUE vAlue|Value value VALUE vAlue",
			"$g=cafE cafE|cafE cafe",
			"$p=7",
			"$len=5",
			"$q=13",
			"$len2=5",
			"$r=4",
			"$len3=2",
			"$s=7",
			"$u=0",
			"$len4=0",
			"$i=aXbcaefabcdXY",
			"$n=208",
			"$after=1",
			"<>lines=23:59 24:59 25:59 ",
			} },
	};
	ExpectWalkAndCompiledAgree("qz-command-star", cases);
}

// The regular-expression match inside expressions and conditions, writing variables and
// arrays of every scope: compiled and walked alike, with what the body gives (groups from
// element 0, outputs emptied without a match, the walk's errors for what the syntax refuses).
TEST(CommandLines, RegularExpressionMatchWritesItsVariablesOnce)
{
	const std::vector<EdgeCase> cases = {
		{ "$count:=0\n"
		"$sum:=0\n"
		"For ($i;1;30)\n"
		"  $line:=\"line \"+value_to_text($i)+\" value \"+value_to_text($i%7)\n"
		"  If (text_regular_expression_match(\"value ([0-3])$\";$line;1;$pos;$len))\n"
		"    $count:=$count+1\n"
		"    $sum:=$sum+$pos+$len\n"
		"  End if\n"
		"End for\n"
		"array_declare_long($ps;0)\n"
		"array_declare_long(<>ls;0)\n"
		"$g:=text_regular_expression_match(\"(a)(x)?(b+)\";\"zabbc\";1;$ps;<>ls) & (array_size($ps)=3)\n"
		"$groups:=value_to_text($ps{0})+\",\"+value_to_text($ps{1})+\",\"+value_to_text($ps{3})+\"/\"+value_to_text(<>ls{3})\n"
		"vp:=-1\n"
		"$h:=text_regular_expression_match(\"c\";\"abc\";1;vp;$l2)\n"
		"$k:=text_regular_expression_match(\"q\";\"abc\";1;$ps) | (array_size($ps)=0)\n"
		"$m:=0\n"
		"$at:=1\n"
		"While (text_regular_expression_match(\"[0-9]+\";\"a12b345c6\";$at;$p2;$l3))\n"
		"  $m:=$m*10+$l3\n"
		"  $at:=$p2+$l3\n"
		"End while\n"
		"$e1:=text_regular_expression_match(\"b\";\"ab\";1;3)\n"
		"$e2:=text_regular_expression_match(\"b\";\"ab\";1;$pos)+1\n"
		"array_declare_text($tx;0)\n"
		"$e3:=text_regular_expression_match(\"b\";\"ab\";1;$tx)\n"
		"$after:=1\n",
			{
			"$count=18",
			"$sum=282",
			"$g=True",
			"$groups=2,2,3/2",
			"$h=True",
			"$l2=1",
			"$k=True",
			"$m=231",
			"$after=1",
			"<>ls=[1;0;2]",
			"<>lines=25:59 26:15 28:52 ",
			} },
	};
	ExpectWalkAndCompiledAgree("qz-command-match", cases);
}

// A loop that matches with more patterns than the process keeps compiled (and fewer): each
// match is that of its own pattern, groups into arrays and variables alike.
TEST(CommandLines, RegularExpressionsOfManyPatternsInOneLoop)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text($pat;10)\n"
		"For ($k;1;10)\n"
		"  $pat{$k}:=\"(x{\"+value_to_text($k)+\"})(y?)\"\n"
		"End for\n"
		"array_declare_long($ps;0)\n"
		"$sum:=0\n"
		"$few:=0\n"
		"For ($i;1;40)\n"
		"  $line:=\"a\"+(\"x\"*$i)+\"y\"\n"
		"  $k:=($i%10)+1\n"
		"  If (text_regular_expression_match($pat{$k};$line;1;$ps;$len))\n"
		"    $sum:=$sum+$ps{1}+$ps{2}+$len\n"
		"  End if\n"
		"  If (text_regular_expression_match(\"y$\";$line;1;$p1))\n"
		"    $few:=$few+$p1\n"
		"  End if\n"
		"  If (text_regular_expression_match(\"^a\";$line))\n" // the whole text: never
		"    $few:=$few+1000\n"
		"  End if\n"
		"  If (text_regular_expression_match(\"a(x+)y\";$line))\n"
		"    $few:=$few+100000\n"
		"  End if\n"
		"End for\n",
			{
			"$sum=456",
			"$few=4000900",
			} },
	};
	ExpectWalkAndCompiledAgree("qz-command-match-many", cases);
}

// Out variables written by real bodies (the match's position and length, the find's length):
// an undeclared variable takes the number, a declared one converts it or refuses it with the
// error the walk gives, process and interprocess variables and array elements take it as well;
// compiled and walked alike.
TEST(CommandLines, OutVariablesTakeOrConvertOrRefuseTheWrittenNumber)
{
	const std::vector<EdgeCase> cases = {
		{ "$u:=\"was text\"\n"
		"$m1:=text_regular_expression_match(\"b+\";\"abbbc\";1;$u;$ul)\n"
		"variable_declare_real($r)\n"
		"$m2:=text_regular_expression_match(\"c\";\"abc\";1;$r;$rl)\n"
		"$r:=$r+0.5\n"
		"variable_declare_text($t)\n"
		"$t:=\"kept\"\n"
		"$m3:=text_regular_expression_match(\"c\";\"abc\";1;$t)\n"
		"variable_declare_boolean($b)\n"
		"$m4:=text_regular_expression_match(\"c\";\"abc\";1;$b)\n"
		"vp:=\"old\"\n"
		"$m5:=text_regular_expression_match(\"bc\";\"abc\";1;vp;<>ip)\n"
		"array_declare_long($arr;3)\n"
		"$m6:=text_regular_expression_match(\"c\";\"abc\";1;$arr{2};$arr{3})\n"
		"$sum:=$arr{1}+$arr{2}+$arr{3}\n"
		"array_declare_long($sel;5)\n"
		"$m7:=text_regular_expression_match(\"d\";\"abcd\";1;$sel)\n"
		"$cur:=$sel\n"
		"array_declare_long($sel2;5)\n"
		"$f3:=text_find(\"cd\";\"abcd\";1;$sel2)\n"
		"$cur2:=$sel2\n"
		"$f:=text_find(\"B\";\"abc\";1;$len)\n"
		"variable_declare_real($rlen)\n"
		"$f2:=text_find(\"bc\";\"abc\";1;$rlen)\n"
		"$loop:=0\n"
		"For ($i;1;3)\n"
		"  $m8:=text_regular_expression_match(\"[0-9]+\";\"a\"+(\"7\"*$i);1;$lp;$ll)\n"
		"  $loop:=$loop*10+$ll\n"
		"End for\n"
		"$after:=1\n",
			{
			"$u=2",
			"$ul=3",
			"$r=3.5",
			"$rl=1",
			"$t=kept",
			"$b=False",
			"vp=2",
			"<>ip=2",
			"$arr=[0;3;1]",
			"$sum=4",
			"$sel=[]",
			"$cur=0",
			"$f3=3",
			"$sel2=[0;0;0;0;0]",
			"$cur2=2",
			"$f=2",
			"$len=1",
			"$rlen=2",
			"$loop=123",
			"$after=1",
			"<>lines=10:7 12:7 ",
			} },
	};
	ExpectWalkAndCompiledAgree("qz-command-out", cases);
}

// Runs through the general chain (method_execute: a frame, a stack entry and a run of their own
// each) of one method nested in itself, each level on its own lines: the results, and what an
// error raised deep down stops, are the walk's.
TEST(CommandLines, NestedRunsThroughTheGeneralChainLeaveWhatTheWalkLeaves)
{
	qztest::TempFolder folder("qz-nested-runs");
	qztest::WriteFile(folder.Path("nest.qz"),
		"$s:=\"\"\nIf ($1>0)\nmethod_execute(\"nest\";$r;$1-1;$2)\n$0:=$r+1\n<>trail:=<>trail+value_to_text($1)\nElse\n$0:=100\nIf ($2=1)\n$0:=$undefined+1\nEnd if\n<>trail:=<>trail+\"z\"\nEnd if\n");
	qztest::WriteFile(folder.Path("main.qz"),
		"<>trail:=\"\"\n$a:=nest(0;0)\n$b:=nest(4;0)\nmethod_execute(\"nest\";$c;3;0)\n$e:=nest(2;0)+nest(1;0)\n$d:=nest(3;1)\n$f:=1\n");
	auto run = [&](bool inWalk) {
		return qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " run" + (inWalk ? " --walk" : "") +
			" --method nest=nest.qz main.qz 2>&1");
	};
	const qztest::CommandResult walked = run(true);
	const qztest::CommandResult compiled = run(false);
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
	// The error stops every level below the first and the method: $d and $f stay unset.
	for (const char* expected : { "$a=100\n$b=104\n$c=103\n$e=203\n<>trail=zz1234z123z12z1\n", "error 15" })
		EXPECT_NE(walked.fOutput.find(expected), std::string::npos) << expected << "\n" << walked.fOutput;
	EXPECT_EQ(walked.fOutput.find("$d="), std::string::npos) << walked.fOutput;
	EXPECT_EQ(walked.fOutput.find("$f="), std::string::npos) << walked.fOutput;
}

// Text elements written from texts the lines make (joined, returned by commands, read from
// other elements and variables), over elements already holding texts, element 0 and elements
// past the end, in local, process and interprocess arrays, a text shared by an element and a
// variable changed on one side; booleans inserted and deleted in runs of every length (the bits
// move by whole words between partial bytes); edits whose positions and counts are lone
// variables of every kind, in loops, conditions and arguments; finds and counts with wildcards,
// from a start, of kinds the array refuses; several arrays sorted together; arrays passed by
// pointer to a method that edits them; steps on the number roads. Compiled and walked alike.
TEST(CommandLines, ArrayStepsAndElementsOfEveryKind)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text($t;3)\narray_declare_text(pt;2)\narray_declare_text(<>it;2)\nFor ($i;1;6)\n  $t{($i%3)+1}:=\"t\"+value_to_text($i)\n"
		  "  $t{1}:=$t{1}+\"x\"\n  pt{$i%2+1}:=$t{1}+value_to_text($i)\n  <>it{$i%3}:=text_uppercase(pt{1})\nEnd for\n$u:=$t{1}\n$t{2}:=$u\n"
		  "$u:=$u+\"y\"\n$t{0}:=\"zero\"+$u\n$t{3}:=$t{2}\n$t{2}:=$t{2}+\"!\"\n$t{4}:=\"past\"\n$t{1}:=5\n"
		  "$t{text_length(\"ab\")}:=text_substring(\"abc\";9;\"x\")\n$st:=$t{0}+\",\"+$t{1}+\",\"+$t{2}+\",\"+$t{3}+\",\"+$u\n$after:=1\n",
			{ "$st=zerot6xy,t6x,t6x!,t6x,t6xy", "$t=[t6x;t6x!;t6x]", "<>it=[T3XX4;T3XX4]", "pt=[t6x6;t3xxx5]", "$after=1", "<>lines=18:53 19:54 20:59 " } },
		{ "array_declare_boolean($b;0)\narray_declare_boolean(pb;70)\nFor ($i;1;300)\n  array_elements_insert($b;($i%5)+1;($i%70)+1)\n"
		  "  array_elements_delete($b;($i%4)+2;$i%60)\n  $b{1}:=($i%2)=0\n  $b{array_size($b)}:=($i%3)=0\n  array_elements_insert(pb;$i%9+1;$i%13)\n"
		  "  pb{$i%9+1}:=$i>0\nEnd for\narray_elements_delete($b;3;100)\narray_elements_delete($b;array_size($b)-200;150)\n"
		  "array_elements_delete(pb;4;65)\n$sb:=\"\"\n$k:=0\nFor ($i;1;array_size($b))\n  If ($b{$i})\n    $k:=$k+$i\n  End if\nEnd for\n"
		  "For ($i;1;40)\n  If (pb{$i})\n    $sb:=$sb+value_to_text($i)+\",\"\n  End if\nEnd for\n$n:=array_size($b)+array_size(pb)*10000\n"
		  "array_declare_boolean($b;0)\narray_declare_boolean(pb;0)\n$after:=1\n",
			{ "$k=2583", "$n=28710000", "$sb=1,2,3,14,15,16,17,18,19,20,21,22,", "$after=1", "<>lines=7:53 " } },
		{ "array_declare_real($r;0)\narray_declare_date($d;0)\narray_declare_text($w;0)\n$p:=2\n$c:=3.4\n$q:=\"2\"\n$f:=False\nFor ($i;1;8)\n"
		  "  array_elements_insert($r;$p;$c)\n  array_elements_insert($d;$i;$p)\n  array_elements_insert($w;1)\n"
		  "  $w{1}:=\"w\"+value_to_text(($i*37)%11)\n  $r{$p}:=$i/3\n  $d{$i}:=!2024-01-31!+$i\n  If ($i%3=0)\n    array_elements_delete($r;$p;$c)\n"
		  "    array_elements_insert($r;$q)\n    array_elements_insert($r;1;$f)\n    array_elements_delete($d;$i;$q)\n  End if\nEnd for\n$s:=\"\"\n"
		  "While (array_size($r)>10)\n  array_elements_delete($r;array_size($r)-1;$p)\n  $s:=$s+value_to_text(array_size($r))+\",\"\nEnd while\n"
		  "$probe:=\"w@\"\n$one:=array_find($w;\"w1@\")\n$two:=array_find($w;$probe;$one+1)\n$three:=array_match_count($w;\"@0\")\n"
		  "$four:=array_find($r;$r{2})+array_match_count($d;!2024-02-02!)\n$five:=array_find($w;1)\n$six:=array_find($d;\"x\")\narray_sort($w;$r;$d)\n"
		  "$sorted:=$w{1}+\";\"+value_to_text($r{1})+\";\"+value_to_text($d{1})\narray_sort_multilevel($w;>;$d;<)\n$seven:=array_find($w;\"w1@\")\n"
		  "$after:=1\n",
			{ "$s=16,14,12,10,", "$one=1", "$two=2", "$three=1", "$four=3", "$seven=1", "$w=[w1;w10;w2;w4;w5;w6;w8;w9]", "$r=[0;0;0;1.666666666667;2.333333333333;2.666666666667;0;0;0;0]",
				"$after=1", "<>lines=19:59 20:59 21:59 19:59 20:59 21:59 34:54 35:54 38:74 " } },
		{ "array_declare_long($a;0)\narray_declare_text(pa;1)\n$pa:=->$a\n$pp:=->pa\nFor ($i;1;20)\n  grow($pa;$i)\n  grow($pp;$i*2)\nEnd for\n"
		  "$n:=array_size($a)+array_size(pa)*100\n$s:=value_to_text($a{1})+\",\"+value_to_text($a{20})+\",\"+pa{1}+\",\"+pa{array_size(pa)}\n"
		  "$m:=array_find($a;38)+array_find(pa;\"3@\")\narray_declare_long($g;2;3)\ngrow(->$g;1)\n$after:=1\n",
			{ "$a=[2;4;6;8;10;12;14;16;18;20;22;24;26;28;30;32;34;36;38;40]", "$n=4100", "$s=2,40,,", "$m=18", "$after=1" } },
		// Array steps on the number roads: sizes and finds read as reals, positions and counts
		// given as reals, what the command refuses there.
		{ "array_declare_long($a;10)\narray_declare_real($r;0)\n$x:=0\n$y:=0\nFor ($i;1;40)\n  $x:=array_size($a)*2+$x\n  $y:=$y+array_find($a;0;$i%3+1)*0.5\n"
		  "  array_elements_insert($r;$i*0.5;$i%3*1.5)\n  $r{1}:=$i/4\n  array_elements_delete($r;$i/3+1;1.2)\n  $z:=array_size($r)/2+array_find($r;$i/4)\n"
		  "End for\n$v:=array_size($nothing)*2\n$u:=array_find($r;\"x\")*2+1\n$t:=1.5*array_size($a)\n$w:=array_size($r)\n$after:=1\n",
			{ "$r=[10;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0]", "$t=15", "$w=27", "$x=800", "$y=1.857142857141", "$z=14.5", "$after=1", "<>lines=15:52 16:54 " } },
	};
	const std::vector<CalledMethod> called = {
		{ "grow", "array_elements_insert($1->;array_size($1->)+1)\narray_elements_insert($1->;1;2)\narray_elements_delete($1->;1)\n$1->{array_size($1->)}:=$2*2\n"
				  "array_elements_delete($1->;1)\n" },
	};
	ExpectWalkAndCompiledAgree("qz-array-steps", cases, called);
}
