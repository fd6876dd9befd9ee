// Characters read from texts into locals, texts built a character at a time, texts compared
// with constants and changed in case, compiled and through the walk: the kinds a local holds
// from one run of a line to the next, indexes of every kind and out of the text, texts shared
// by other variables, objects and collections while one of them grows, buffers grown past
// their room and recycled, and a collation changed in the middle of a loop.

#include "InterpretedHarness.h"
#include "WalkAgreement.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VRefCountable.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

using qztest::Made;

// Reads into $c from a text of ASCII, accents and a pair of surrogates, one line run with
// indexes of each kind, over a local that held a number, nothing, a text or an object before.
TEST(CompiledCharacters, ReadsIntoLocalsAsInTheWalk)
{
	// "a", "é", "b", the two halves of U+1F600, "c".
	const char* const text = "$t:=\"a\xC3\xA9" "b\xF0\x9F\x98\x80" "c\"\n";
	const std::vector<EdgeCase> cases = {
		{ Made(std::string(text) + "$s:=\"\"\nFor ($i;1;text_length($t))\n$c:=$t[[$i]]\n$s:=$s+$c+\"|\"\nEnd for\n$n:=text_length($s)\n"), { "$n=12" } },
		// Index kinds: a whole real, a real that rounds, a long integer, a text (the walk's error).
		{ Made(std::string(text) + "$c:=7\n$c:=$t[[2.0]]\n$d:=$t[[2.6]]\n$e:=$t[[text_length($t)]]\n$f:=$t[[\"1\"]]\n$after:=$c+$d+$e\n"), { "$after=\xC3\xA9" "bc" } },
		// Out of the text: before the start, past the end, in an empty text; each noted, the run going on.
		{ Made(std::string(text) + "$c:=\"x\"\n$c:=$t[[0]]\n$c:=$t[[7]]\n$e:=\"\"\n$c:=$e[[1]]\n$after:=$c\n"), { "$after=x" } },
		// The local read from is the one assigned; a local of another kind each run.
		{ "$c:=\"xyz\"\n$c:=$c[[2]]\n$p:=\"pqrstu\"\n$k:=\"\"\nFor ($i;1;6)\nCase of\n: ($i%3=0)\n$v:=$i\n: ($i%3=1)\n$v:=object_create(\"n\";$i)\nEnd case\n$v:=$p[[$i]]\n$k:=$k+$v\nEnd for\n",
			{ "$c=y", "$k=pqrstu" } },
		// The character read from a number, a variable never set, an object: the walk's errors.
		{ "$n:=12\n$a:=$n[[1]]\n$b:=$missing[[1]]\n$o:=object_create()\n$c:=$o[[1]]\n$after:=1\n", { "$after=1" } },
	};
	ExpectWalkAndCompiledAgree("qz-char-reads", cases, {}, true);
	// Without an error method the first index out of the text stops the run.
	ExpectSameListingBothWays("qz-char-reads-stop", "s", { "$t:=\"ab\"\n$c:=\"\"\nFor ($i;1;5)\n$c:=$c+$t[[$i]]\nEnd for\n$after:=1\n" }, {}, true);
}

// "$w:=$w+x" while other holders share the text: a variable it was copied to, an object's
// property, a collection's element, and the text appended to itself through another variable;
// texts grown a unit at a time past several rooms (15, 63, 128 and more), emptied and grown
// again (their buffers recycled); pieces of several units, an empty one, one of another kind.
TEST(CompiledCharacters, AppendsLeaveSharersAsTheyWere)
{
	const std::vector<EdgeCase> cases = {
		{ "$w:=\"ab\"\n$v:=$w\n$w:=$w+\"c\"\n$o:=object_create(\"p\";$w)\n$w:=$w+\"d\"\n$l:=collection_create($w)\n$w:=$w+\"e\"\n$u:=$w\n$w:=$w+$u\n"
		  "$all:=$v+\"/\"+$o.p+\"/\"+$l[0]+\"/\"+$u+\"/\"+$w\n",
			{ "$all=ab/abc/abcd/abcde/abcdeabcde" } },
		{ "$w:=\"\"\n$p:=\"xyz\"\n$lengths:=\"\"\nFor ($i;1;300)\n$w:=$w+$p[[1+($i%3)]]\nIf ($i=15) | ($i=16) | ($i=63) | ($i=64) | ($i=128) | ($i=129) | ($i=300)\n$lengths:=$lengths+value_to_text(text_length($w))+\";\"\nEnd if\nEnd for\n"
		  "$head:=text_substring($w;1;6)\n$tail:=text_substring($w;295)\n",
			{ "$lengths=15;16;63;64;128;129;300;", "$head=yzxyzx", "$tail=yzxyzx" } },
		// Words built and let go, each kept in a collection: none changes once kept.
		{ "$l:=collection_create()\n$w:=\"\"\n$t:=\"one two three fourteen fifteen sixteen a b\"\nFor ($i;1;text_length($t))\n$ch:=$t[[$i]]\nIf ($ch=\" \")\n$l.push($w)\n$w:=\"\"\nElse\n$w:=$w+$ch\nEnd if\nEnd for\n$l.push($w)\n"
		  "$all:=\"\"\nFor each ($x;$l)\n$all:=$all+$x+\",\"\nEnd for each\n",
			{ "$all=one,two,three,fourteen,fifteen,sixteen,a,b," } },
		// Pieces of several units, an empty one, a number (the walk's error), after which the text goes on.
		{ "$w:=\"a\"\n$p:=\"bcd\"\n$e:=\"\"\n$n:=5\n$w:=$w+$p\n$w:=$w+$e\n$w:=$w+$n\n$w:=$w+\"\xC3\xA9\"\n", { "$w=abcd\xC3\xA9" } },
		// The text turns into a number, then back into a text, between runs of the line.
		{ "$w:=\"\"\nFor ($i;1;6)\nIf ($i=3)\n$w:=7\nEnd if\nIf ($i=4)\n$w:=\"q\"\nEnd if\n$w:=$w+\"z\"\nEnd for\n", { "$w=qzzz" } },
	};
	ExpectWalkAndCompiledAgree("qz-char-appends", cases, {}, true);
}

// "$w:="text"" over a text that others hold (a variable it was copied to, an object's property,
// a collection's element), over one of its own that the constant fits in or does not, emptied and
// grown again in a loop; empty texts and surrogate pairs; the variable of another kind in some
// runs of the line; declared, process and interprocess variables.
TEST(CompiledCharacters, ConstantTextsStoredAsInTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$w:=\"\"\nFor ($i;1;3)\n$w:=$w+\"ab\"\nEnd for\n$v:=$w\n$o:=object_create(\"p\";$w)\n$l:=collection_create($w)\n$w:=\"q\"\n$u:=$w\n$w:=\"xyz\"\n$l.push($w)\n$w:=\"\"\n"
		  "$all:=$v+\"/\"+$o.p+\"/\"+$l[0]+\"/\"+$u+\"/\"+$l[1]+\"/\"+$w\n",
			{ "$all=ababab/ababab/ababab/q/xyz/" } },
		// Its own buffer written over each turn, then grown past the constant in place.
		{ "$w:=\"\"\n$s:=\"\"\nFor ($i;1;5)\n$w:=$w+\"abc\"\n$w:=$w+value_to_text($i)\n$s:=$s+$w+\";\"\n$k:=$w\n$w:=\"k\"\nEnd for\n$all:=$s+$k+\"/\"+$w\n",
			{ "$all=abc1;kabc2;kabc3;kabc4;kabc5;kabc5/k" } },
		{ "$w:=\"a\"\n$w:=$w+\"b\"\n$w:=\"a text much longer than fifteen units\"\n$n:=text_length($w)\n$w:=$w+\"!\"\n$w:=\"x\"\n$m:=text_length($w)\n", { "$n=37", "$m=1", "$w=x" } },
		// A pair of surrogates in the constant and in the text it replaces; the empty text.
		{ "$w:=\"\xF0\x9F\x98\x80\"\n$a:=text_length($w)\n$w:=$w+\"x\"\n$w:=\"\"\n$b:=text_length($w)\n$w:=\"\xC3\xA9\xF0\x9F\x98\x80\"\n$c:=text_character_code($w[[3]])\n$w:=$w+\"\xF0\x9F\x98\x80\"\n$d:=text_length($w)\n",
			{ "$a=2", "$b=0", "$c=56832", "$d=5" } },
		// A number, an object, nothing in some runs of the line.
		{ "$s:=\"\"\nFor ($i;1;6)\nCase of\n: ($i=2)\n$w:=5\n: ($i=4)\n$w:=object_create()\n: ($i=5)\nvariable_clear($w)\nEnd case\n$w:=\"t\"\n$w:=$w+\"u\"\n$s:=$s+$w+\";\"\nEnd for\n",
			{ "$s=tu;tu;tu;tu;tu;tu;" } },
		{ "variable_declare_text($d)\n$d:=\"x\"\n$d:=$d+\"y\"\n$d:=\"z\"\nvariable_declare_real($r)\n$r:=\"q\"\npv:=\"\"\n<>iv:=\"\"\nFor ($i;1;3)\npv:=pv+\"ab\"\n<>iv:=<>iv+\"cd\"\npv:=\"e\"\n<>iv:=\"f\"\nEnd for\n$after:=$d+pv+<>iv\n",
			{ "$after=zef" } },
	};
	ExpectWalkAndCompiledAgree("qz-char-constants", cases, {}, true);
}

// "$c:=$t[[$i]]" with the index a long integer or a constant, over a text another variable, an
// object's property and a collection's element hold a character of; the text read changing its
// kind, and a declared target (the usual road).
TEST(CompiledCharacters, CharactersStoredLeaveHoldersAsTheyWere)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"pq\xF0\x9F\x98\x80r\"\n$c:=\"\"\n$s:=\"\"\nFor ($i;1;text_length($t))\n$c:=$t[[$i]]\nIf ($i=1)\n$v:=$c\n$o:=object_create(\"p\";$c)\n$l:=collection_create($c)\nEnd if\n$s:=$s+value_to_text(text_character_code($c))+\",\"\nEnd for\n"
		  "$all:=$v+$o.p+$l[0]+$c+\"/\"+$t\n",
			{ "$s=112,113,55357,56832,114,", "$all=pppr/pq\xF0\x9F\x98\x80r" } },
		{ "$t:=\"wxyz\"\n$n:=text_length($t)\n$a:=$t[[$n]]\n$b:=$t[[2]]\n$b:=$t[[3]]\n$k:=value_type_code($n)\n$all:=$a+$b\n", { "$all=zy" } },
		{ "$s:=\"\"\n$c:=\"\"\nFor ($i;1;4)\nIf ($i=3)\n$t:=12\nElse\n$t:=\"abcd\"\nEnd if\n$c:=$t[[$i]]\n$s:=$s+$c\nEnd for\n", { "$s=abbd", "<>lines=11:8 " } },
		{ "variable_declare_text($d)\n$t:=\"mno\"\n$d:=\"\"\n$e:=\"\"\nFor ($i;1;3)\n$d:=$t[[$i]]\n$e:=$e+$d\nEnd for\n$after:=$d+$e\n", { "$after=omno" } },
	};
	ExpectWalkAndCompiledAgree("qz-char-stores", cases, {}, true);
}

// A character compared with constants as the collator compares it: the space and other blanks
// (a no-break space equal to it, a tab not),
// letters of either case, accented ones equal without their accents, the wildcard alone and in
// a pattern, "#"; the kind of the variable changing between runs of the condition.
TEST(CompiledCharacters, ComparedWithConstantsAsInTheWalk)
{
	const char* const text = "$t:=\"a A\t\xC3\xA9" "E@\xC2\xA0z\"\n";
	const std::vector<EdgeCase> cases = {
		{ Made(std::string(text) + "$s:=\"\"\nFor ($i;1;text_length($t))\n$ch:=$t[[$i]]\nIf ($ch=\" \")\n$s:=$s+\"_\"\nElse\nIf ($ch=\"a\")\n$s:=$s+\"a\"\nEnd if\nIf ($ch=\"e\")\n$s:=$s+\"e\"\nEnd if\n"
		  "If ($ch#\"z\")\n$s:=$s+\".\"\nEnd if\nIf ($ch=\"@\")\n$s:=$s+\"*\"\nEnd if\nEnd if\nEnd for\n"),
			{ "$s=a.*_a.*.*e.*e.*.*_*" } },
		{ "$p:=\"xyxyxy\"\n$s:=\"\"\nFor ($i;1;6)\nCase of\n: ($i=2)\n$ch:=2\n: ($i=4)\n$ch:=object_create()\nElse\n$ch:=$p[[$i]]\nEnd case\nIf ($ch=\"x\")\n$s:=$s+\"x\"\nElse\n$s:=$s+\"-\"\nEnd if\nEnd for\n",
			{ "$s=x-x-x-" } },
	};
	// Texts of several units against plain constants of two units and none: equal by case,
	// unequal at a unit or by length, and those the collator answers for (a soft hyphen it
	// ignores, a tab, an accent), empty.
	const std::vector<EdgeCase> longer = {
		{ "$l:=collection_create(\"w7\";\"W7\";\"w\xC2\xAD" "7\";\"w77\";\"w8\";\"\";\"w\t7\";\"\xC3\xBA" "7\";\"7\")\n$s:=\"\"\nFor each ($t;$l)\nIf ($t=\"w7\")\n$s:=$s+\"y\"\nElse\n$s:=$s+\"n\"\nEnd if\nIf ($t#\"\")\n$s:=$s+\".\"\nEnd if\nEnd for each\n",
			{ "$s=y.y.y.n.n.nn.n.n." } },
	};
	ExpectWalkAndCompiledAgree("qz-char-compares", cases, {}, true);
	ExpectWalkAndCompiledAgree("qz-char-compares-longer", longer, {}, true);
}

// Case changed of texts of ASCII (letters, digits, signs; one unit; none) and of texts past it,
// which the dialect's rules change (a sharp s, accents kept or taken off).
TEST(CompiledCharacters, CaseChangesAsInTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$a:=text_lowercase(\"North-West 12, Harbour!\")\n$b:=text_uppercase(\"north-west 12, harbour!\")\n$c:=text_lowercase(\"Q\")\n$d:=text_uppercase(\"\")\n$e:=text_lowercase(\"[@`{\")\n"
		  "$all:=$a+\"/\"+$b+\"/\"+$c+\"/\"+$d+\"/\"+$e\n",
			{ "$all=north-west 12, harbour!/NORTH-WEST 12, HARBOUR!/q//[@`{" } },
		{ "$a:=text_uppercase(\"stra\xC3\x9F" "e\")\n$b:=text_lowercase(\"\xC3\x89T\xC3\x89\")\n$c:=text_lowercase(\"ABC\xC3\x89\")\n$n:=text_length($a)\n", { "$b=ete", "$c=abce" } },
		// The same line over words of every kind, one after another.
		{ "$l:=collection_create(\"North\";\"\xC3\x89T\xC3\x89\";\"\";\"X\";\"harbour\")\n$s:=\"\"\nFor each ($w;$l)\n$s:=$s+text_lowercase($w)+\";\"\nEnd for each\n", { "$s=north;ete;;x;harbour;" } },
	};
	ExpectWalkAndCompiledAgree("qz-char-cases", cases, {}, true);
}

// A loop over characters whose collation changes in the middle (a manager of another wildcard,
// then one of the first wildcard again): the comparisons after each change answer under the
// new collator, compiled as through the walk.
class CharacterRunTest : public InterpretedTest {
protected:
	void TearDown() override
	{
		SetMethodCompilationEnabled(true);
		sHook = nullptr;
		InterpretedTest::TearDown();
	}
	std::string RunBothWays(const std::string& inText, const std::vector<std::string>& inLocals, const std::function<void()>& inPrepare)
	{
		std::string outcomes[2];
		for (bool compiled : { false, true }) {
			SetMethodCompilationEnabled(compiled);
			inPrepare();
			outcomes[compiled] = "code " + std::to_string(Run(inText));
			for (const std::string& name : inLocals)
				outcomes[compiled] += " " + name + "=" + Local(name);
		}
		sHook = nullptr;
		EXPECT_EQ(outcomes[1], outcomes[0]);
		return outcomes[0];
	}
};

TEST_F(CharacterRunTest, ACollationChangedInTheLoopAnswersFromThen)
{
	ulmo::VRefPtr<ulmo::VIntlMgr> first(fContext->GetIntlManager(), true);
	ASSERT_TRUE(first);
	ulmo::VRefPtr<ulmo::VIntlMgr> starred(first->Clone(), false);
	starred->GetCollator()->SetWildChar(u'*');
	ulmo::VRefPtr<ulmo::VIntlMgr> again(first->Clone(), false);
	// "@" is the wildcard before the first alert and after the second, a plain character between.
	const std::string text = "$t:=\"a@b@\"\n$s:=\"\"\nFor ($i;1;12)\n$ch:=$t[[1+($i%4)]]\nIf ($ch=\"@\")\n$s:=$s+\"y\"\nElse\n$s:=$s+\"n\"\nEnd if\n"
							 "If ($i=4) | ($i=8)\nalert_show(\"change\")\nEnd if\nEnd for\n";
	int changes = 0;
	const std::string outcome = RunBothWays(text, { "s" }, [&] {
		fContext->SetIntlManager(first.Get());
		changes = 0;
		sHook = [&](CommandCallBlock&) { fContext->SetIntlManager(++changes == 1 ? starred.Get() : again.Get()); };
	});
	fContext->SetIntlManager(first.Get());
	EXPECT_EQ(outcome, "code 0 s=yyyyynynyyyy");
}

// The same over a character read by a variable index and compared with "*": a plain character
// before the first change and after the second, the wildcard between.
TEST_F(CharacterRunTest, ACollationChangedUnderOneUnitComparisons)
{
	ulmo::VRefPtr<ulmo::VIntlMgr> first(fContext->GetIntlManager(), true);
	ASSERT_TRUE(first);
	ulmo::VRefPtr<ulmo::VIntlMgr> starred(first->Clone(), false);
	starred->GetCollator()->SetWildChar(u'*');
	ulmo::VRefPtr<ulmo::VIntlMgr> again(first->Clone(), false);
	const std::string text = "$t:=\"a*b*a*b*a*b*\"\n$s:=\"\"\n$ch:=\"\"\nFor ($i;1;12)\n$ch:=$t[[$i]]\nIf ($ch=\"*\")\n$s:=$s+\"y\"\nElse\n$s:=$s+\"n\"\nEnd if\n"
							 "If ($i=4) | ($i=8)\nalert_show(\"change\")\nEnd if\nEnd for\n";
	int changes = 0;
	const std::string outcome = RunBothWays(text, { "s" }, [&] {
		fContext->SetIntlManager(first.Get());
		changes = 0;
		sHook = [&](CommandCallBlock&) { fContext->SetIntlManager(++changes == 1 ? starred.Get() : again.Get()); };
	});
	fContext->SetIntlManager(first.Get());
	EXPECT_EQ(outcome, "code 0 s=nynyyyyynyny");
}

} // namespace
