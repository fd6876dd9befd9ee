// A collection's elements read by a number index into a line's value, and Case of lines whose
// branches compare one variable with text constants, run compiled and through the walk: each
// kind of element (a text shared with the collection, numbers, null, objects, collections), the
// kind changing from one turn to the next, indexes that round, fall out of range or are no
// number, the collection grown, shrunk or replaced between turns; texts and patterns past eight
// characters, equal by their ranks or only by the collator.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

using qztest::Made;

// The texts of the list through a Case of over $k whose branches (each a condition and the
// letter it adds) make one run: the letters tell the branch each turn took.
const char* CaseOver(const std::string& inTexts, const std::vector<std::pair<std::string, std::string>>& inBranches)
{
	std::string text = "$l:=collection_create(" + inTexts + ")\n$s:=\"\"\nFor ($i;0;$l.length-1)\n$k:=$l[$i]\nCase of\n";
	for (const auto& [condition, letter] : inBranches)
		text += ": (" + condition + ")\n$s:=$s+\"" + letter + "\"\n";
	return Made(text + "Else\n$s:=$s+\"-\"\nEnd case\nEnd for\n");
}

} // namespace

// Elements of every kind read by one line turn after turn (the register left by the last turn
// holding another kind; null refused as the walk refuses it), by a long integer, a whole real
// and a real that rounds, in an expression and alone; a text read shares the element, yet
// neither changes with the other.
TEST(CompiledElementTexts, ElementsOfEachKindReadAsInTheWalk)
{
	const char* const mixed = "$c:=json_text_to_value(\"[\\\"ab\\\",\\\"\\\",7,2.5,null,true,{\\\"x\\\":1},[4,5],\\\"cd\\\"]\")\n";
	const std::vector<EdgeCase> cases = {
		{ Made(std::string(mixed) + "$s:=\"\"\nFor ($i;0;$c.length-1)\n$v:=$c[$i]\n$s:=$s+value_to_text(value_type_code($v))+\":\"+json_text_from_value($v)+\" \"\nEnd for\n"),
			{ "$s=2:\"ab\" 2:\"\" 1:7 1:2.5 1:2.5 6:true 38:{\"x\":1} 42:[4,5] 2:\"cd\" ", "<>lines=6:-10718 " } },
		// In an expression: the element joined and added, the index a long integer and a real.
		{ "$c:=collection_create(\"a\";\"b\";\"c\")\n$n:=collection_create(10;20.5;30)\n$s:=\"\"\n$t:=0\nvariable_declare_long($j)\nFor ($j;0;2)\n"
		  "$s:=$s+$c[$j]+$c[2-$j]\n$t:=$t+$n[$j]*2\n$r:=$c[$j+0.2]+$c[$j*1.0]\nEnd for\n",
			{ "$s=acbbca", "$t=222", "$r=cc" } },
		// The text read shares the element's characters: appended to, the element stays; the
		// element replaced or appended to, the text read stays.
		{ "$c:=collection_create(\"base\";\"other\")\n$k:=$c[0]\n$k:=$k+\"-x\"\n$m:=$c[0]\n$c[0]:=$c[0]+\"-y\"\n$c[1]:=\"new\"\n$s:=$k+\",\"+$m+\",\"+$c[0]+\",\"+$c[1]\n",
			{ "$s=base-x,base,base-y,new" } },
		// The base a register that the element then takes: a collection's element of a collection.
		{ "$c:=collection_create(collection_create(\"in\";collection_create(3;4));\"out\")\n$v:=$c[0][1][1]\n$w:=$c[0][0]\n$c:=$c[0]\n$x:=$c[1][0]\n",
			{ "$v=4", "$w=in", "$x=3" } },
	};
	ExpectWalkAndCompiledAgree("qz-element-kinds", cases, {}, true);
}

// Indexes out of range, negative, of a real the walk refuses, and of no number; the collection
// grown, shrunk, replaced by another, by an object or by a number between turns of one line:
// the walk's values and errors, each with its line, the run going on after the error method.
TEST(CompiledElementTexts, IndexesAndCollectionsThatChange)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create(\"a\";\"b\")\n$s:=\"\"\nFor ($i;-1;3)\n$v:=$c[$i]\n$s:=$s+value_to_text(value_type_code($v))+\",\"\nEnd for\n",
			{ "$s=5,2,2,2,2,", "<>lines=6:-10712 6:-10713 6:-10713 " } },
		{ "$c:=collection_create(\"a\";\"b\";\"c\";\"d\")\n$v:=$c[1.5]\n$w:=$c[2.5]\n$t:=\"1\"\n$x:=$c[$t]\n$after:=1\n",
			{ "$v=c", "$after=1", "<>lines=5:-10712 7:-10715 " } },
		{ "$c:=collection_create(\"a\";\"b\")\n$s:=\"\"\nFor ($i;1;6)\n$s:=$s+value_to_text($c[1])+\".\"\n"
		  "Case of\n: ($i=1)\n$c.push(\"c\")\n$c[1]:=\"B\"\n: ($i=2)\n$c.remove(1;2)\n: ($i=3)\n$c:=collection_create(\"x\";\"y\")\n: ($i=4)\n$c:=object_create(\"1\";\"o\")\n"
		  ": ($i=5)\n$c:=5\nEnd case\nEnd for\n",
			{ "$s=b.B.y.", "<>lines=6:-10713 6:-10706 6:-10716 " } },
	};
	ExpectWalkAndCompiledAgree("qz-element-indexes", cases, {}, true);
	// Without an error method the refused index ends the run at its line.
	ExpectSameListingBothWays("qz-element-indexes-stop", "s", { "$c:=collection_create(\"a\";\"b\")\n$t:=\"x\"\n$v:=$c[$t]\n$after:=1\n" }, {}, true);
}

// Runs of branches over texts and patterns past eight characters: equal by their ranks (case),
// the same first eight but not the rest, one character more or fewer, a character past the
// eighth only the collator answers for (an accent, a soft hyphen it ignores), and "#" branches.
TEST(CompiledElementTexts, LongTextsInRunsAnswerAsTheCollator)
{
	const std::vector<std::pair<std::string, std::string>> branches = {
		{ "$k=\"abcdefgh\"", "8" }, { "$k=\"abcdefghij\"", "a" }, { "$k=\"abcdefghik\"", "k" }, { "$k=\"abcdefghijklmnopq\"", "q" }, { "$k#\"abcdefgh1\"", "n" },
	};
	const std::string texts = "\"abcdefgh\";\"ABCDEFGH\";\"abcdefghij\";\"ABCDEFGHIJ\";\"abcdefghIK\";\"abcdefghi\";\"abcdefghijk\";\"abcdefgh\xC3\xAFj\";"
							  "\"abcdefghi\xC2\xADj\";\"abcdefghijklmnopQ\";\"abcdefghijklmnopr\";\"abcdefgh1\";\"\xC3\xA1\x62\x63\x64\x65\x66ghij\";\"\"";
	const std::vector<EdgeCase> cases = {
		{ CaseOver(texts, branches), { "$s=88aaknnaaqn-an" } },
	};
	ExpectWalkAndCompiledAgree("qz-element-long-texts", cases, {}, true);
}
